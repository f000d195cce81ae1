// MAIN and ISI on the screen model and an in-memory directory: texts,
// rows and columns, the checks for data.txt and the call-stack lines.
#include "app/routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/quit_report.h"
#include "core/byte_files.h"
#include "core/faulty_file_system.h"
#include "scripted_keys.h"
#include "stage/progress.h"
#include "tablestore/workspace.h"
#include "testutil/fs_bytes.h"
#include "testutil/scripted_report.h"
#include "testutil/temp_dir.h"

namespace app {
namespace {

// Scripted keys that keep a copy of the screen each time a key is read.
class SnapshotKeys : public KeySource {
 public:
  // Keeps a reference to `screen`, so the screen must outlive this object. `on_read` is called
  // with the number of the read, counted from 1, and lets a test change the files in the middle of
  // a run.
  SnapshotKeys(const Screen& screen, std::vector<Key> keys,
               std::function<void(int)> on_read = nullptr)
      : screen_(screen), keys_(std::move(keys)), on_read_(std::move(on_read)) {}
  Key ReadKey() override {
    Screen copy = screen_;
    // The copy is a still picture and must not report to the listener of the live screen.
    copy.set_listener(nullptr);
    shots.push_back(copy);
    // Runs after the snapshot but before the key is handed over, so a change to the files made
    // here is in place when the code under test acts on the key.
    if (on_read_) on_read_(static_cast<int>(shots.size()));
    std::size_t i = shots.size() - 1;
    // Once the script is used up, each further read gives kEndOfInput. Tests rely on this to pass
    // a wait for any key without listing a key for it.
    return i < keys_.size() ? keys_[i] : CodeKey(KeyCode::kEndOfInput);
  }
  std::vector<Screen> shots;

 private:
  const Screen& screen_;
  std::vector<Key> keys_;
  std::function<void(int)> on_read_;
};

std::string Trimmed(const Screen& screen, int row) {
  std::string text = screen.RowText(row);
  // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the
  // empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class RoutinesTest : public testing::Test {
 protected:
  // Builds the console, workspace and outputs anew for each call, while screen_, the files in mem_
  // and report_ stay. A second call in the same test therefore finds the tables the first one
  // left. `keys` should be watching screen_, as that is what the console draws on.
  core::Status RunMain(SnapshotKeys& keys,
                       stage::ProgressListener* progress = nullptr) {
    Console console(screen_, keys);
    tablestore::Workspace db(fs_, report_);
    text::LineOutput out(fs_, report_, &console);
    core::ByteFiles files(fs_, report_);
    stage::Context ctx{fs_, report_, db, out, files};
    ctx.progress.set_listener(progress);
    return Main(console, ctx);
  }
  void PutInput() {
    std::unique_ptr<core::File> file;
    // A failed ASSERT here leaves only PutInput, not the test that called it. The file is closed
    // when `file` goes out of scope.
    ASSERT_EQ(mem_->Create("data.txt", &file), 0);
    std::string text = "PT J\r\nER\r\n";
    ASSERT_EQ(
        file->WriteAt(0, std::span<const std::uint8_t>(
                             reinterpret_cast<const std::uint8_t*>(text.data()),
                             text.size())),
        0);
  }

  Screen screen_;
  // Must be declared before fs_, which wraps it. The routines work through fs_, where faults can
  // be injected; the tests look at mem_ directly and so get past those faults.
  std::unique_ptr<core::FileSystem> mem_ = core::NewMemoryFileSystem();
  core::FaultyFileSystem fs_{*mem_};
  testutil::ScriptedReport report_;
};

TEST_F(RoutinesTest, MissingInputShowsTheMessageAndEnds) {
  // Enter takes the N already in the field, so the import is chosen; the 'x' then answers the wait
  // below the message.
  SnapshotKeys keys(screen_, {CodeKey(KeyCode::kEnter), CharKey('x')});
  ASSERT_TRUE(RunMain(keys).ok());
  ASSERT_EQ(keys.shots.size(), 2u);
  const Screen& question = keys.shots[0];
  const char* intro[] = {
      "",
      "",
      "   Analysis of institutional collaboration for sets with more",
      "   than 1024 unique institutional names.",
      "   Input is data from Web-of-Science in the plain text format (tagged).",
      "",
      "   The input file has to be named \"data.txt\".",
      "   This version is limited to input files not larger than 2 GByte.",
      "",
      "   The output file is called \"mtrx.net\" for integer counting, and",
      "   \"fmtrx.net\" for fractional counting.",
      "",
  };
  for (int row = 0; row < 12; ++row) {
    EXPECT_EQ(Trimmed(question, row), intro[row]) << "row " << row;
  }
  EXPECT_EQ(question.RowText(16).substr(0, 55),
            " Do you wish to skip the database management? (Y/N)  N ");
  // The prefilled N is at column 53, counted from 0, and the cursor stands on it, so Enter alone
  // accepts it.
  EXPECT_EQ(question.at(16, 53).colour, Colour::kField);
  EXPECT_EQ(question.row(), 16);
  EXPECT_EQ(question.col(), 53);

  const Screen& message = keys.shots[1];
  // The introduction's last line reached column 38 of this row and the message ends at column 36.
  // The blanks compared after it show that no "g." is left behind.
  EXPECT_EQ(message.RowText(10).substr(0, 54),
            "           There is no file data.txt.                 ");
  EXPECT_EQ(Trimmed(message, 11), "Press any key to continue...");
  EXPECT_EQ(Trimmed(message, 16), "");
  // Looks at the live screen, not at a snapshot: the 'x' is echoed after the key was read, so the
  // second shot does not have it yet.
  EXPECT_EQ(Trimmed(screen_, 11), "Press any key to continue...x");
  EXPECT_FALSE(mem_->IsPlainFile("data2.txt"));
}

TEST_F(RoutinesTest, ImportShowsItsIntroductionThenNormalises) {
  PutInput();
  // 'n' answers the question without an Enter, and the Enter answers "Any key >".
  SnapshotKeys keys(screen_, {CharKey('n'), CodeKey(KeyCode::kEnter)});
  ASSERT_TRUE(RunMain(keys).ok());
  ASSERT_EQ(keys.shots.size(), 2u);
  const Screen& intro = keys.shots[1];
  EXPECT_EQ(Trimmed(intro, 2),
            "The data are from ISI's Web-of-Science in the format \"Plain "
            "text\".");
  const std::string row9 =
      "The output is the organization of this information in files which "
      "allow for ";
  // Trimmed would drop the blank that ends this 76-character text, so the row is compared with its
  // blanks and one more column.
  EXPECT_EQ(intro.RowText(9).substr(0, row9.size() + 1), row9 + " ");
  EXPECT_EQ(Trimmed(intro, 14),
            "Without sufficient diskspace an error is generated and the "
            "routine stops.");
  EXPECT_EQ(Trimmed(intro, 16), "Any key >");
  EXPECT_TRUE(mem_->IsPlainFile("data2.txt"));
}

TEST_F(RoutinesTest, OnlyNOrNRunsTheImport) {
  struct AnswerCase {
    const char* name;
    std::vector<Key> keys;
    bool imports;
  };
  // The order matters: the importing cases come first and leave their tables in mem_, and the
  // skipping cases need those to end without a quit. Enter and Esc keep the prefilled N. Del
  // blanks it, and a blank is not an N, so the Enter after it skips the import.
  const AnswerCase cases[] = {
      {"enter", {CodeKey(KeyCode::kEnter)}, true},
      {"esc", {CodeKey(KeyCode::kEsc)}, true},
      {"n", {CharKey('n')}, true},
      {"N", {CharKey('N')}, true},
      {"y", {CharKey('y')}, false},
      {"Y", {CharKey('Y')}, false},
      {"blank", {CharKey(' ')}, false},
      {"x", {CharKey('x')}, false},
      {"del then enter",
       {CodeKey(KeyCode::kDel), CodeKey(KeyCode::kEnter)},
       false},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each turn starts with data.txt in place and data2.txt gone; a data2.txt from the turn before
    // would make a skipped import look like one that ran.
    PutInput();
    (void)mem_->Remove("data2.txt");
    SnapshotKeys keys(screen_, c.keys);
    ASSERT_TRUE(RunMain(keys).ok());
    EXPECT_EQ(mem_->IsPlainFile("data2.txt"), c.imports);
    // Skipped: straight to the network stage, no wait.
    EXPECT_EQ(keys.shots.size(), c.keys.size() + (c.imports ? 1 : 0));
  }
}

TEST_F(RoutinesTest, RetryPromptUntilTheInputIsBackOrTheAnswerIsNo) {
  PutInput();
  // The file goes while "Any key >" waits and comes back after the 'y'.
  SnapshotKeys keys(
      screen_,
      {CodeKey(KeyCode::kEnter), CharKey('n'), CharKey('y'), CharKey('y')},
      [&](int read) {
        // Read 1 is the question and read 2 the wait. Removing the file only now lets the first
        // check for data.txt pass and makes the later one fail.
        if (read == 2) {
          EXPECT_EQ(mem_->Remove("data.txt"), 0);
        }
        // Read 4 is the second retry prompt; the file is back before its 'y' is returned, so the
        // check that follows finds it.
        if (read == 4) PutInput();
      });
  ASSERT_TRUE(RunMain(keys).ok());
  ASSERT_EQ(keys.shots.size(), 4u);
  const Screen& first = keys.shots[2];
  EXPECT_EQ(first.RowText(10).substr(0, 36),
            "           There is no file data.txt");
  EXPECT_EQ(first.RowText(11).substr(0, 27), "           Retry? (Y/N)    ");
  EXPECT_EQ(first.at(11, 25), (Cell{' ', Colour::kField}));
  const Screen& again = keys.shots[3];
  // The field still shows the first answer, where the first prompt had a blank.
  EXPECT_EQ(again.at(11, 25), (Cell{'y', Colour::kField}));
  EXPECT_TRUE(mem_->IsPlainFile("data2.txt"));  // the import went on
}

TEST_F(RoutinesTest, NoAtTheRetryPromptLeavesTheImport) {
  PutInput();
  // The two Enters answer the question and the wait; 'N' goes to the retry prompt.
  SnapshotKeys keys(
      screen_,
      {CodeKey(KeyCode::kEnter), CodeKey(KeyCode::kEnter), CharKey('N')},
      [&](int read) {
        if (read == 2) {
          EXPECT_EQ(mem_->Remove("data.txt"), 0);
        }
      });
  // The network stage then runs on the tables of an earlier run; there
  // are none here, so opening the address table fails.
  core::Status status = RunMain(keys);
  ASSERT_TRUE(status.is_quit());
  EXPECT_EQ(status.error().Message(), "Error DBFNTX/1001  Open error: cs.dbf");
  EXPECT_EQ(keys.shots.size(), 3u);
  EXPECT_FALSE(mem_->IsPlainFile("data2.txt"));
}

// Regression: with the input at its end the retry question was asked
// again and again for ever.
TEST_F(RoutinesTest, EndOfInputAtTheRetryPromptLeavesTheImport) {
  PutInput();
  // The single Enter answers the question. The wait takes kEndOfInput as its key, and the retry
  // prompt must take the next one as a no.
  SnapshotKeys keys(screen_, {CodeKey(KeyCode::kEnter)}, [&](int read) {
    if (read == 2) {
      EXPECT_EQ(mem_->Remove("data.txt"), 0);
    }
  });
  core::Status status = RunMain(keys);  // no earlier tables: cs is missing
  ASSERT_TRUE(status.is_quit());
  EXPECT_EQ(status.error().Message(), "Error DBFNTX/1001  Open error: cs.dbf");
  EXPECT_EQ(keys.shots.size(), 3u);  // question, wait, one retry prompt
  EXPECT_FALSE(mem_->IsPlainFile("data2.txt"));
}

TEST_F(RoutinesTest, SkippingWithoutEarlierTablesQuitsAtTheAddressTable) {
  SnapshotKeys keys(screen_, {CharKey('y')});
  core::Status status = RunMain(keys);
  ASSERT_TRUE(status.is_quit());
  std::string report = QuitReportText(status);
  // Calling rfind with position 0 tests for a prefix. The report adds the DOS error number, which
  // Message() on its own does not show in the tests above.
  EXPECT_EQ(
      report.rfind("\nError DBFNTX/1001  Open error: cs.dbf (DOS Error 2)", 0),
      0u)
      << report;
  // Searched for anywhere in the report, so the lines of inner routines before it are left open.
  EXPECT_NE(report.find("\nCalled from MAIN(8)  "), std::string::npos)
      << report;
  EXPECT_EQ(Trimmed(screen_, 2),
            "      The computer is operating on the files.");
  EXPECT_FALSE(mem_->IsPlainFile("data2.txt"));
}

TEST_F(RoutinesTest, QuitDuringNormalisationNamesTheActiveSteps) {
  PutInput();
  // The fault hits writes to files matching "data2"; its last field, 28, comes back as the DOS
  // error in the report below.
  fs_.Inject({core::FaultOp::kWrite, "data2", 1, -1, 28});
  SnapshotKeys keys(screen_, {CodeKey(KeyCode::kEnter)});
  core::Status status = RunMain(keys);
  ASSERT_TRUE(status.is_quit());
  // Compared whole, so the order counts: the innermost routine is named first, then its caller. No
  // other routine may appear.
  EXPECT_EQ(QuitReportText(status),
            "\nError BASE/1011  Write error: data2.txt (DOS Error 28)"
            "\nCalled from ISI(5)  \nCalled from MAIN(6)  ");
  // The text of the step under way stays on the screen when the run quits.
  EXPECT_EQ(Trimmed(screen_, 12), " Processing. Please wait.");
}

// What the progress measure passes on: the steps as they start, and for
// each step every report of its walks, as "input" -> (done, total).
class ProgressLog : public stage::ProgressListener {
 public:
  using Reports = std::map<std::string, std::vector<std::pair<long, long>>>;
  void StepStarted(std::string_view stage, int number, int count,
                   std::string_view title) override {
    steps.push_back(std::string(stage) + " " + std::to_string(number) + "/" +
                    std::to_string(count) + ": " + std::string(title));
    // Opens an empty set of reports for the new step, which keeps walks[i] in line with steps[i].
    walks.emplace_back();
  }
  void Progressed(std::string_view input, std::int64_t done,
                  std::int64_t total) override {
    // Needs a StepStarted before it, as back() on an empty vector is undefined. Reports under the
    // same input name are appended in the order they arrive.
    walks.back()[std::string(input)].emplace_back(done, total);
  }
  std::vector<std::string> steps;
  std::vector<Reports> walks;  // per step
};

TEST_F(RoutinesTest, EveryStepIsAnnouncedAndItsWalksSayWhereTheyStand) {
  // The two-line text of PutInput would be too small here: the walks below are expected to report
  // more than once.
  const std::string input = testutil::ReadFileBytes(
      std::string(AFFILNET_TEST_DATA) + "/sample_export.txt");
  testutil::WriteAll(*mem_, "data.txt", input);
  ProgressLog log;
  SnapshotKeys keys(screen_, {CodeKey(KeyCode::kEnter)});
  ASSERT_TRUE(RunMain(keys, &log).ok());

  EXPECT_EQ(log.steps, (std::vector<std::string>{
                           "Import 1/10: data.txt to data2.txt",
                           "Import 2/10: empty tables",
                           "Import 3/10: tagged lines (data)",
                           "Import 4/10: records (core)",
                           "Import 5/10: authors and long fields (au, af, em)",
                           "Import 6/10: addresses (cs, rp, csau)",
                           "Import 7/10: cited references (cr)",
                           "Import 8/10: keywords (de, id, wc)",
                           "Import 9/10: abstracts (abstract.txt)",
                           "Import 10/10: categories (wc10, batch.txt)",
                           "Network 1/3: institutions (cs1, words)",
                           "Network 2/3: collaboration pairs (edgelist)",
                           "Network 3/3: network files (mtrx.net, fmtrx.net)",
                       }));
  // Ten import steps and three network steps. The indexes below count from 0, so "Import 3/10" is
  // walks[2] and "Network 1/3" is walks[10]. ASSERT guards those accesses.
  ASSERT_EQ(log.walks.size(), 13u);
  // The normalisation counts the bytes of data.txt, the tagged lines those
  // of data2.txt (their passes run as it is read); the record passes count
  // the rows of `data`, one per line of data2.txt.
  const auto& bytes = log.walks[0].at("data.txt");
  // The first report comes before any byte is counted, with the full size already known as the
  // total.
  EXPECT_EQ(bytes.front(), std::make_pair(0L, static_cast<long>(input.size())));
  EXPECT_GT(bytes.size(), 1u);
  const std::string data2 = testutil::ReadAll(*mem_, "data2.txt");
  const auto& data2_bytes = log.walks[2].at("data2.txt");
  ASSERT_FALSE(data2_bytes.empty());
  for (auto [done, total] : data2_bytes) {
    EXPECT_EQ(total, static_cast<long>(data2.size()));
  }
  // Counts line ends, which equals the number of lines as long as the last one is ended too.
  const long lines =
      static_cast<long>(std::count(data2.begin(), data2.end(), '\n'));
  // Import steps 4 to 7, from records to cited references. Each has to report on `data` more than
  // once, with the line count as its total.
  for (std::size_t step : {3, 4, 5, 6}) {
    const auto& reports = log.walks[step];
    ASSERT_TRUE(reports.contains("data")) << log.steps[step];
    EXPECT_GT(reports.at("data").size(), 1u) << log.steps[step];
    for (auto [done, total] : reports.at("data")) EXPECT_EQ(total, lines);
  }
  // Every figure lies within its walk; every step that walks a table of
  // some size reports; the network files step shows its own lines.
  for (std::size_t step = 0; step < log.walks.size(); ++step) {
    for (const auto& [walk, reports] : log.walks[step]) {
      for (auto [done, total] : reports) {
        EXPECT_GE(done, 0) << walk;
        EXPECT_LE(done, total) << walk;
      }
    }
    // Works both ways: "Import 2/10: empty tables" and "Network 3/3: network files" must have no
    // reports, and each other step must have at least one.
    EXPECT_EQ(log.walks[step].empty(), step == 1 || step == 12)
        << log.steps[step];
  }
}

}  // namespace
}  // namespace app
