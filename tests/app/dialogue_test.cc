// The answer field, the wait for a key and the error box, driven by
// scripted keys on the screen model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/console.h"
#include "app/error_box.h"
#include "app/quit_report.h"
#include "app/terminal.h"
#include "core/call_stack.h"
#include "core/file_system.h"
#include "scripted_keys.h"
#include "testutil/scripted_report.h"

namespace app {
namespace {

using K = KeyCode;

// The cast goes through unsigned char so that a byte of 128 or more does not turn negative where
// char is signed.
Key C(char c) { return CharKey(static_cast<unsigned char>(c)); }
Key X(KeyCode code) { return CodeKey(code); }

// The script must hold exactly the keys the field takes, since the loop below also checks that
// none is left over. An empty script stands for end of input.
struct FieldCase {
  const char* name;
  char preset;
  std::vector<Key> keys;
  char expected;
};

TEST(AnswerField, AppliesEveryKeyOfItsTable) {
  // The rows with Del show what Esc goes back to: Del, Esc gives the preset N again, but with Up
  // between them the blank stays.
  const FieldCase cases[] = {
      {"enter keeps the preset", 'N', {X(K::kEnter)}, 'N'},
      {"esc keeps the preset", 'N', {X(K::kEsc)}, 'N'},
      {"end of input acts as enter", 'N', {}, 'N'},
      {"typed letter kept as typed, no enter needed", 'N', {C('y')}, 'y'},
      {"a blank is a character", 'N', {C(' ')}, ' '},
      {"blank preset stays blank", ' ', {X(K::kEnter)}, ' '},
      {"del then enter leaves a blank", 'N', {X(K::kDel), X(K::kEnter)}, ' '},
      {"ctrl+y and ctrl+t blank too", 'N', {X(K::kCtrlY), X(K::kCtrlW)}, ' '},
      {"ctrl+t blanks", 'N', {X(K::kCtrlT), X(K::kPgDn)}, ' '},
      {"esc after del restores", 'N', {X(K::kDel), X(K::kEsc)}, 'N'},
      {"del, up, esc leaves the blank",
       'N',
       {X(K::kDel), X(K::kUp), X(K::kEsc)},
       ' '},
      {"tab and down never end the entry",
       'N',
       {X(K::kTab), X(K::kDown), X(K::kShiftTab), X(K::kCtrlHome), X(K::kUp),
        X(K::kEnter)},
       'N'},
      {"ctrl+u undoes the blank",
       'N',
       {X(K::kDel), X(K::kCtrlU), X(K::kEnter)},
       'N'},
      {"keys that do nothing",
       'N',
       {X(K::kBackspace), X(K::kCtrlBackspace), X(K::kLeft), X(K::kRight),
        X(K::kHome), X(K::kEnd), X(K::kCtrlLeft), X(K::kCtrlRight), X(K::kF1),
        X(K::kOther), X(K::kCtrlEnd)},
       'N'},
      {"pgup ends, keeping a blank", 'N', {X(K::kDel), X(K::kPgUp)}, ' '},
      {"insert mode gives the same result", 'N', {X(K::kIns), C('Y')}, 'Y'},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own screen and console. Insert mode outlives a single answer, so a shared
    // console would carry it from one case into the next.
    Screen screen;
    ScriptedKeys keys(c.keys);
    Console console(screen, keys);
    console.SetPos(16, 53);
    EXPECT_EQ(ReadAnswerField(console, c.preset), c.expected);
    EXPECT_EQ(keys.left(), 0u);
    // The cell where the entry began must show the answer itself, still in the field's colour,
    // after the entry has ended.
    EXPECT_EQ(screen.at(16, 53),
              (Cell{static_cast<unsigned char>(c.expected), Colour::kField}));
    // The cursor ends at the start of row 23, not beside the field at row 16.
    EXPECT_EQ(screen.row(), 23);
    EXPECT_EQ(screen.col(), 0);
  }
}

TEST(AnswerField, InsTogglesItsMarkAtRowZero) {
  Screen screen;
  // One script serves both calls below: each takes one Ins and one Enter. The first call turns
  // insert mode on and the second, on the same console, turns it off.
  ScriptedKeys keys({X(K::kIns), X(K::kEnter), X(K::kIns), X(K::kEnter)});
  Console console(screen, keys);
  console.SetPos(11, 25);
  ReadAnswerField(console, ' ');
  EXPECT_EQ(screen.RowText(0).substr(60, 3), "Ins");
  EXPECT_TRUE(console.insert_mode());  // lasts for the run
  ReadAnswerField(console, ' ');
  EXPECT_EQ(screen.RowText(0).substr(60, 3), "   ");
}

// The screen, the files and the report live in the fixture, so they outlast the console and the
// line output that each test builds on them.
class WaitTest : public testing::Test {
 protected:
  std::string RowText(int row) { return screen_.RowText(row); }
  Screen screen_;
  std::unique_ptr<core::FileSystem> fs_ = core::NewMemoryFileSystem();
  testutil::ScriptedReport report_;
};

TEST_F(WaitTest, EchoesOnlyPrintableKeysAfterThePrompt) {
  ScriptedKeys keys({X(K::kF1), C('x'), X(K::kUp), C('z')});
  Console console(screen_, keys);
  text::LineOutput out(*fs_, report_, &console);
  ASSERT_TRUE(Wait(console, out, "Any key >").ok());
  EXPECT_EQ(keys.left(), 2u);  // F1 was taken, 'x' ended the wait
  // Eleven characters are compared: the nine of the prompt, the x and a blank. An echo of F1 would
  // stand before the x and break the match.
  EXPECT_EQ(RowText(1).substr(0, 11), "Any key >x ");
  ASSERT_TRUE(Wait(console, out).ok());
  // The second wait takes Up and z. The 29 characters compared are the default prompt alone and
  // stop just before the place where the z is echoed.
  EXPECT_EQ(RowText(2).substr(0, 29), "Press any key to continue... ");
  ASSERT_TRUE(Wait(console, out).ok());  // end of input ends the wait
}

// The two flags decide which buttons the box has besides Quit, which is there in every case.
struct BoxCase {
  const char* name;
  bool can_retry;
  bool can_default;
  std::vector<Key> keys;
  core::Answer expected;
};

TEST(ErrorBox, ChoosesByHighlightOrFirstLetter) {
  using core::Answer;
  // The buttons stand in the order Quit, Retry, Default, with Quit highlighted at first. With all
  // three, one Left wraps to Default, three Tabs come round to Quit, and two Tabs and a Shift+Tab
  // end on Retry. Enter or a blank takes the highlighted button; a letter chooses at once.
  const BoxCase cases[] = {
      {"enter takes the first button",
       true,
       true,
       {X(K::kEnter)},
       Answer::kQuit},
      {"right moves to retry",
       true,
       true,
       {X(K::kRight), X(K::kEnter)},
       Answer::kRetry},
      {"left wraps to default",
       true,
       true,
       {X(K::kLeft), C(' ')},
       Answer::kDefault},
      {"tab, tab, tab wraps to quit",
       true,
       true,
       {X(K::kTab), X(K::kTab), X(K::kTab), X(K::kEnter)},
       Answer::kQuit},
      {"shift+tab goes back",
       true,
       true,
       {X(K::kTab), X(K::kTab), X(K::kShiftTab), X(K::kEnter)},
       Answer::kRetry},
      {"letter in either case", true, true, {C('d')}, Answer::kDefault},
      {"letter of a missing button does nothing",
       false,
       true,
       {C('r'), C('D')},
       Answer::kDefault},
      {"esc shows the box again",
       true,
       false,
       {X(K::kEsc), C('R')},
       Answer::kRetry},
      {"end of input quits", true, true, {}, Answer::kQuit},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    // Leaves a text and a cursor position to compare with once the box is gone: 13 characters
    // written from column 7 put the cursor at column 20.
    screen.SetPos(5, 7);
    screen.Write("under the box");
    ScriptedKeys keys(c.keys);
    Console console(screen, keys);
    ErrorBox box(console, nullptr);
    core::Error error;
    error.subsystem = "DBFNTX";
    error.subcode = 1001;
    error.description = "Open error";
    error.file_name = "cs.dbf";
    error.can_retry = c.can_retry;
    error.can_default = c.can_default;
    EXPECT_EQ(box.Ask(error), c.expected);
    // A key that chooses nothing, such as r without a Retry button, must still be taken, and the
    // box must not answer before the last key.
    EXPECT_EQ(keys.left(), 0u);
    // The screen under the box is back as it was.
    EXPECT_EQ(screen.RowText(5).substr(7, 13), "under the box");
    // Comparing the text is not enough: a cell could have its character back and still keep a
    // colour of the box.
    for (int r = 0; r < Screen::kRows; ++r) {
      for (int col = 0; col < Screen::kCols; ++col) {
        ASSERT_EQ(screen.at(r, col).colour, Colour::kStandard);
      }
    }
    EXPECT_EQ(screen.row(), 5);
    EXPECT_EQ(screen.col(), 20);
  }
}

// Sees the box while it waits for a key.
class PeekingKeys : public KeySource {
 public:
  explicit PeekingKeys(const Screen& screen) : screen_(screen) {}
  // The box is on the screen only while Ask waits for a key, so the picture has to be taken here.
  // Enter then ends the wait at the first read, which keeps rows to a single picture.
  Key ReadKey() override {
    for (int r = 0; r < Screen::kRows; ++r) rows.push_back(screen_.RowText(r));
    for (int r = 0; r < Screen::kRows; ++r) {
      for (int c = 0; c < Screen::kCols; ++c) {
        if (screen_.at(r, c).colour == Colour::kBoxHighlight) {
          // Cells are gathered row by row from the left, so a single highlighted button reads as
          // its label with the blanks around it.
          highlighted += static_cast<char>(screen_.at(r, c).ch);
        } else if (screen_.at(r, c).colour == Colour::kBox) {
          ++box_cells;
        }
      }
    }
    return CodeKey(KeyCode::kEnter);
  }
  std::vector<std::string> rows;
  std::string highlighted;
  int box_cells = 0;

 private:
  const Screen& screen_;
};

TEST(ErrorBox, ShowsMessageOsTextAndOnlyAllowedButtons) {
  Screen screen;
  PeekingKeys keys(screen);
  Console console(screen, keys);
  ErrorBox box(console, nullptr);
  // Neither can_retry nor can_default is set here, and the box must then offer Quit alone.
  core::Error error;
  error.subsystem = "TERM";
  error.subcode = 1011;
  error.description = "Write error";
  error.file_name = "mtrx.net";
  error.os_code = 28;
  EXPECT_EQ(box.Ask(error), core::Answer::kQuit);
  std::string all;
  // The line end between rows keeps a search from matching text that runs from one row into the
  // next.
  for (const std::string& row : keys.rows) all += row + "\n";
  EXPECT_NE(all.find("Error TERM/1011  Write error: mtrx.net"),
            std::string::npos);
  EXPECT_NE(all.find("(DOS Error 28)"), std::string::npos);
  EXPECT_EQ(all.find("Retry"), std::string::npos);
  EXPECT_EQ(all.find("Default"), std::string::npos);
  EXPECT_EQ(keys.highlighted, " Quit ");
  EXPECT_GT(keys.box_cells, 0);
}

// Records the plain form of the box; keys from a script.
class NoteTerminal : public Terminal {
 public:
  explicit NoteTerminal(std::vector<Key> keys) : keys_(std::move(keys)) {}
  Key ReadKey() override { return keys_.ReadKey(); }
  void Note(std::string_view text) override { notes.emplace_back(text); }
  // The box is expected as text in notes for a terminal that answers true here.
  bool plain() const override { return true; }
  void Restore() override {}
  void Changed() override {}
  std::vector<std::string> notes;

 private:
  ScriptedKeys keys_;
};

TEST(ErrorBox, PlainFormIsWrittenEachTimeTheBoxIsShown) {
  Screen screen;
  NoteTerminal terminal({X(K::kEsc), C('r')});
  // One object plays both parts: the console reads its keys from the terminal, and the box writes
  // its plain form to it.
  Console console(screen, terminal);
  ErrorBox box(console, &terminal);
  core::Error error;
  error.subsystem = "TERM";
  error.subcode = 2013;
  error.description = "Create error";
  error.file_name = "mtrx.net";
  error.os_code = 13;
  error.can_retry = true;
  error.can_default = true;
  EXPECT_EQ(box.Ask(error), core::Answer::kRetry);
  ASSERT_EQ(terminal.notes.size(), 2u);  // Esc showed it again
  // Brackets mark the highlighted button, as there is no colour to show it.
  EXPECT_EQ(terminal.notes[0],
            "Error TERM/2013  Create error: mtrx.net\n(DOS Error 13)\n"
            "[Quit]  Retry  Default\n");
  box.QuitWithoutAsking();
  // The script is used up by now, and end of input would also give Quit. Only the unchanged number
  // of notes shows that the box was not shown again.
  EXPECT_EQ(box.Ask(error), core::Answer::kQuit);
  EXPECT_EQ(terminal.notes.size(), 2u);
}

// Clicks where a label is shown on the screen; first a click beside it.
class ClickingKeys : public KeySource {
 public:
  ClickingKeys(const Screen& screen, std::string label)
      : screen_(screen), label_(std::move(label)) {}
  // Finds the label anew at each read, taking its index in the row text as its column. The first
  // click lands one row above the label, the later ones on its first character.
  Key ReadKey() override {
    for (int r = 0; r < Screen::kRows; ++r) {
      std::size_t at = screen_.RowText(r).find(label_);
      if (at == std::string::npos) continue;
      int col = static_cast<int>(at);
      return ++reads == 1 ? ClickKey(r - 1, col) : ClickKey(r, col);
    }
    // Without the label on the screen the box gets end of input and quits, so the test fails on
    // the answer instead of waiting forever.
    return CodeKey(KeyCode::kEndOfInput);
  }
  int reads = 0;

 private:
  const Screen& screen_;
  std::string label_;
};

TEST(ErrorBox, ClickOnAButtonChoosesIt) {
  Screen screen;
  ClickingKeys keys(screen, "Default");
  Console console(screen, keys);
  ErrorBox box(console, nullptr);
  core::Error error;
  error.subsystem = "DBFNTX";
  error.subcode = 1001;
  error.description = "Open error";
  error.file_name = "cs.dbf";
  error.can_retry = true;
  error.can_default = true;
  EXPECT_EQ(box.Ask(error), core::Answer::kDefault);
  EXPECT_EQ(keys.reads, 2);  // the click above the button did nothing
}

TEST(ErrorBox, WrapsLongMessagesInsideTheScreen) {
  core::Error error;
  error.subsystem = "DBFNTX";
  error.subcode = 1001;
  error.description = "Open error";
  // The name has 154 characters, more than two lines of 72 can hold, so the message has to break
  // inside the name.
  error.file_name = std::string(150, 'f') + ".dbf";
  error.os_code = 2;
  std::vector<std::string> lines = BoxLines(error);
  ASSERT_GE(lines.size(), 3u);
  std::string joined;
  // Leaves out the last line, which holds the system's error text and is checked on its own.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 72u);
    joined += lines[i];
  }
  EXPECT_EQ(lines.back(), "(DOS Error 2)");
  // A run of 100 is longer than any one line, so finding it in the joined lines shows that a break
  // inside the name neither drops nor adds a character.
  EXPECT_NE(joined.find(std::string(100, 'f')), std::string::npos);
}

TEST(QuitReport, WritesMessageOsTextAndCallers) {
  core::Error error;
  error.subsystem = "DBFNTX";
  error.subcode = 1001;
  error.description = "Open error";
  error.file_name = "cs.dbf";
  error.os_code = 2;
  // The frames are given innermost first and are reported in that order, each as its name with the
  // number in brackets and two blanks after it.
  core::Status quit = core::Status::Quit(
      error, {core::Frame{"CSAU", 12}, core::Frame{"ISI", 11},
              core::Frame{"MAIN", 6}});
  EXPECT_EQ(QuitReportText(quit),
            "\nError DBFNTX/1001  Open error: cs.dbf (DOS Error 2)"
            "\nCalled from CSAU(12)  \nCalled from ISI(11)  "
            "\nCalled from MAIN(6)  ");
  // With a system code of 0 and no frames, both the bracketed part and the caller lines drop out,
  // leaving just the message after its line end.
  error.os_code = 0;
  EXPECT_EQ(QuitReportText(core::Status::Quit(error, {})),
            "\nError DBFNTX/1001  Open error: cs.dbf");
}

}  // namespace
}  // namespace app
