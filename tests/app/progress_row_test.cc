// The progress row's timing and text, on a clock the test moves, and the
// terminal drawing that puts it over the screen's bottom row and back.
#include "app/progress_row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screen.h"
#include "app/terminal.h"

namespace app {
namespace {

using std::chrono::milliseconds;

// A terminal that keeps every progress row it is given.
class RowTerminal : public Terminal {
 public:
  void Changed() override {}
  Key ReadKey() override { return CodeKey(KeyCode::kEndOfInput); }
  void Note(std::string_view) override {}
  bool plain() const override { return false; }
  void Restore() override {}
  void ShowProgressRow(std::string_view row) override {
    rows.emplace_back(row);
  }
  std::vector<std::string> rows;
};

class ProgressRowTest : public testing::Test {
 protected:
  void Wait(int ms) { now_ += milliseconds(ms); }
  // The last row drawn, without trailing blanks.
  std::string Last() const {
    std::string row = terminal_.rows.back();
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }

  ProgressRow::Clock::time_point now_{};
  RowTerminal terminal_;
  ProgressRow row_{terminal_, [this] { return now_; }};
};

TEST_F(ProgressRowTest, AppearsAfterTheDelayThenAtMostOncePerInterval) {
  // A short first step draws nothing at all.
  row_.StepStarted("Import", 1, 10, "data.txt to data2.txt");
  row_.Progressed("data.txt", 10, 100);
  Wait(60);
  row_.StepStarted("Import", 2, 10, "empty tables");
  Wait(39);
  row_.Progressed("data", 1, 100);
  EXPECT_TRUE(terminal_.rows.empty());

  Wait(1);  // 100 ms after the first step started
  row_.Progressed("data", 45, 100);
  ASSERT_EQ(terminal_.rows.size(), 1u);
  EXPECT_EQ(terminal_.rows[0].size(), 80u);
  EXPECT_EQ(Last(),
            " Import 2/10: empty tables" + std::string(43, ' ') + "data   45%");

  Wait(99);
  row_.Progressed("data", 60, 100);
  EXPECT_EQ(terminal_.rows.size(), 1u);
  Wait(1);
  row_.Progressed("data", 999, 1000);
  ASSERT_EQ(terminal_.rows.size(), 2u);
  EXPECT_TRUE(Last().ends_with("data   99%"));  // rounded down

  // A new step shows at once, without a figure until its walk reports.
  Wait(5);
  row_.StepStarted("Network", 2, 3, "collaboration pairs (edgelist)");
  ASSERT_EQ(terminal_.rows.size(), 3u);
  EXPECT_EQ(Last(), " Network 2/3: collaboration pairs (edgelist)");
  row_.Progressed("cs1", 3, 4);
  EXPECT_EQ(terminal_.rows.size(), 3u);
  Wait(100);
  row_.Progressed("cs1", 4, 4);
  EXPECT_TRUE(Last().ends_with("cs1  100%"));
}

TEST(ProgressRowText, StepLeftFigureRightAlwaysEightyColumns) {
  EXPECT_EQ(ProgressRowText("Import 1/10: x", "", 50),
            " Import 1/10: x" + std::string(65, ' '));
  const std::string full =
      ProgressRowText("Import 3/10: tagged lines (data)", "data, pass 1", 7);
  EXPECT_EQ(full.size(), 80u);
  EXPECT_TRUE(full.starts_with(" Import 3/10: tagged lines (data) "));
  EXPECT_TRUE(full.ends_with(" data, pass 1    7% "));
  // A step name too long for the row gives way to the figure.
  const std::string cut = ProgressRowText(std::string(100, 's'), "cs1", 100);
  EXPECT_EQ(cut.size(), 80u);
  EXPECT_TRUE(cut.ends_with("scs1  100% "));
}

TEST(AnsiPainter, ProgressRowCoversOnlyTheBottomRowAndGivesItBack) {
  Screen screen;
  AnsiPainter painter;
  painter.Reset();
  screen.SetPos(3, 0);
  screen.Write("kept");
  screen.SetPos(Screen::kBottomRow, 0);
  screen.Write("bottom");
  screen.SetPos(3, 4);
  painter.Paint(screen);

  const std::string row = ProgressRowText("Import 4/10: records", "data", 12);
  const std::string over = painter.Paint(screen, row);
  // Only the bottom row is sent, in reverse video; the cursor goes back.
  EXPECT_NE(over.find("\x1b[25;1H\x1b[0;7m Import 4/10"), std::string::npos)
      << over;
  EXPECT_EQ(over.find("kept"), std::string::npos);
  EXPECT_TRUE(over.ends_with("\x1b[4;5H\x1b[?25h")) << over;
  EXPECT_EQ(screen.RowText(Screen::kBottomRow).substr(0, 7), "bottom ");
  EXPECT_EQ(painter.Paint(screen, row), "");  // nothing new

  // Without the row the screen's own cells come back, the whole row.
  const std::string back = painter.Paint(screen);
  EXPECT_NE(back.find("\x1b[25;1H\x1b[0mbottom"), std::string::npos) << back;
  EXPECT_EQ(back.find("0;7m"), std::string::npos);
  EXPECT_EQ(painter.Paint(screen), "");
}

}  // namespace
}  // namespace app
