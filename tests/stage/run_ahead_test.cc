// A step that may run ahead runs beside the step before its turn, on the
// real file system; its work is taken when it ran through, run again in
// its turn when it failed, and put back when the stage quits first.
#include "stage/run_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/byte_files.h"
#include "core/error_catalogue.h"
#include "stage/steps.h"
#include "tablestore/workspace.h"
#include "testutil/fs_bytes.h"
#include "testutil/scripted_report.h"
#include "testutil/temp_dir.h"
#include "text/line_output.h"

namespace stage {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

Status Write(core::FileSystem& fs, const std::string& path,
             const std::string& bytes) {
  std::unique_ptr<core::File> file;
  if (int error = fs.Create(path, &file)) {
    return Status::Fail(core::errors::Write(path, error));
  }
  if (int error = file->WriteAt(0, Bytes(bytes))) {
    return Status::Fail(core::errors::Write(path, error));
  }
  return Status();
}

// What the steps do and saw, set by each test.
std::atomic<int> ahead_runs{0};
std::atomic<bool> touch_other{false};  // the ahead step writes other.txt
std::atomic<bool> quit_before{false};  // the step before its turn quits
std::atomic<bool> ahead_ended{false};
std::string ahead_found[2];  // b.dbf as each run of it began
std::string beside_found;    // b.dbf as the step beside ended

// 1: the empty table the ahead step fills.
Status MakeEmpty(Context& ctx) { return Write(ctx.fs, "b.dbf", "EMPTY"); }
// 2: runs beside the ahead step: waits (up to 10 s) for it to end, when
// it can run ahead.
Status Beside(Context& ctx) {
  for (int i = 0; i < 1000 && ctx.ahead_file_system && !ahead_ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  beside_found = testutil::ReadAll(ctx.fs, "b.dbf");
  if (quit_before) return Status::Quit(core::errors::Write("x", 5), {});
  return Status();
}
// 3: may run ahead once step 1 has run; writes b.dbf only.
Status Ahead(Context& ctx) {
  const int run = ahead_runs++;
  if (run < 2) ahead_found[run] = testutil::ReadAll(ctx.fs, "b.dbf");
  Status status = Write(ctx.fs, "b.dbf", "HALF");
  if (status.ok() && touch_other) status = Write(ctx.fs, "other.txt", "x");
  if (status.ok()) status = Write(ctx.fs, "b.dbf", "DONE");
  ahead_ended = true;
  return status;
}

// The step beside reads what the step ahead writes, which FindClash
// refuses in a stage's table: here it shows when the work ahead is taken.
constexpr std::string_view kAheadWrites[] = {"b.dbf"};
constexpr Step kSteps[] = {
    {.title = "empty", .line = 0, .run = &MakeEmpty},
    {.title = "beside", .line = 0, .run = &Beside},
    {.title = "ahead",
     .line = 0,
     .run = &Ahead,
     .writes = kAheadWrites,
     .ahead_after = "empty"},
};

class RunAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ahead_runs = 0;
    touch_other = quit_before = ahead_ended = false;
    ahead_found[0].clear();
    ahead_found[1].clear();
    beside_found.clear();
    ctx_.ahead_file_system = [this] {
      return core::NewPosixFileSystem(dir_.path());
    };
  }
  Status Run() { return RunSteps(ctx_, "Test", kSteps); }

  testutil::ScopedTempDir dir_;
  std::unique_ptr<core::FileSystem> fs_ = core::NewPosixFileSystem(dir_.path());
  testutil::ScriptedReport report_;
  tablestore::Workspace db_{*fs_, report_};
  text::LineOutput out_{*fs_, report_, nullptr};
  core::ByteFiles files_{*fs_, report_};
  Context ctx_{*fs_, report_, db_, out_, files_};
};

TEST_F(RunAheadTest, RunsBesideTheStepBeforeItsTurnAndIsTaken) {
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(ahead_runs, 1);
  EXPECT_EQ(ahead_found[0], "EMPTY");
  EXPECT_EQ(beside_found, "DONE");  // done while the step beside ran
  EXPECT_EQ(testutil::ReadAll(*fs_, "b.dbf"), "DONE");
}

// Writing a file it does not name fails ahead of its turn: its files are
// put back and it runs again in its turn, where the write is allowed.
TEST_F(RunAheadTest, FailedAheadRunsInItsTurnFromWhatItFound) {
  touch_other = true;
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(ahead_runs, 2);
  EXPECT_EQ(beside_found, "HALF");  // as the failed run left it
  EXPECT_EQ(ahead_found[1], "EMPTY");
  EXPECT_EQ(testutil::ReadAll(*fs_, "b.dbf"), "DONE");
  EXPECT_EQ(testutil::ReadAll(*fs_, "other.txt"), "x");
}

// A quit before its turn leaves its files as they were before it started.
TEST_F(RunAheadTest, QuitBeforeItsTurnPutsItsFilesBack) {
  quit_before = true;
  EXPECT_TRUE(Run().is_quit());
  EXPECT_EQ(beside_found, "DONE");
  EXPECT_EQ(testutil::ReadAll(*fs_, "b.dbf"), "EMPTY");
}

TEST_F(RunAheadTest, WithoutAFileSystemForItItRunsInTurn) {
  ctx_.ahead_file_system = nullptr;
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(ahead_runs, 1);
  EXPECT_EQ(beside_found, "EMPTY");
  EXPECT_EQ(testutil::ReadAll(*fs_, "b.dbf"), "DONE");
}

}  // namespace
}  // namespace stage
