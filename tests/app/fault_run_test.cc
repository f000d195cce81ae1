// Whole runs (MAIN with the import and the network stage) on an in-memory
// directory whose file operations fail on purpose: a failed or short write
// to any output file must end in its "Write error", offering only "Quit",
// with every table left whole; a failed create answered with "Retry" or
// "Default" must go on without a crash.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "app/quit_report.h"
#include "app/routines.h"
#include "core/byte_files.h"
#include "core/faulty_file_system.h"
#include "scripted_keys.h"
#include "tablestore/check.h"
#include "tablestore/index_check.h"
#include "tablestore/workspace.h"
#include "testutil/fs_bytes.h"
#include "testutil/scripted_report.h"
#include "testutil/temp_dir.h"

namespace app {
namespace {

// Every file a complete run writes.
const char* const kTables[] = {
    "temp.dbf", "data.dbf", "core.dbf", "au.dbf",    "af.dbf",      "em.dbf",
    "cs.dbf",   "csau.dbf", "cr.dbf",   "rp.dbf",    "de.dbf",      "id.dbf",
    "wc.dbf",   "wc10.dbf", "cs1.dbf",  "words.dbf", "edgelist.dbf"};
// One run as the program makes it: Enter keeps "N" (the import runs), the
// end of input passes the wait; after a quit every file is closed as the
// program closes them before it ends.
core::Status RunMain(core::FileSystem& fs, core::ErrorReport& report) {
  Screen screen;
  ScriptedKeys keys({CodeKey(KeyCode::kEnter)});
  Console console(screen, keys);
  tablestore::Workspace db(fs, report);
  text::LineOutput out(fs, report, &console);
  core::ByteFiles files(fs, report);
  stage::Context ctx{fs, report, db, out, files};
  core::Status status = Main(console, ctx);
  if (status.ok()) status = out.CloseAll();
  if (!status.ok()) {
    db.CloseAllAfterQuit();
    (void)out.CloseAll();
  }
  return status;
}

// Answers "Default" wherever it is offered, else "Quit".
class DefaultingReport : public core::ErrorReport {
 public:
  core::Answer Ask(const core::Error& error) override {
    ++asked;
    return error.can_default ? core::Answer::kDefault : core::Answer::kQuit;
  }
  int asked = 0;
};

class FaultRunTest : public testing::Test {
 protected:
  void SetUp() override {
    input_ = testutil::ReadFileBytes(std::string(AFFILNET_TEST_DATA) +
                                     "/sample_export.txt");
    ASSERT_FALSE(input_.empty());
    Fresh();
  }

  // An empty directory holding only data.txt, with no faults.
  void Fresh() {
    mem_ = core::NewMemoryFileSystem();
    testutil::WriteAll(*mem_, "data.txt", input_);
    fs_ = std::make_unique<core::FaultyFileSystem>(*mem_);
  }

  // Every table and memo file left in the directory is whole, except one
  // whose creation the disk cut short: a table's header, descriptors and
  // end mark and a memo file's header block are its first write, and what
  // did not fit of it can never be written to mend the file.
  void ExpectFilesSound(const std::string& context) {
    for (const char* table : kTables) {
      std::string bytes = testutil::ReadAll(*mem_, table);
      if (bytes.size() < 10 ||
          bytes.size() <= static_cast<std::uint8_t>(bytes[8]) +
                              256u * static_cast<std::uint8_t>(bytes[9])) {
        continue;
      }
      std::string problem;
      EXPECT_TRUE(tablestore::CheckTable(*mem_, table, &problem))
          << context << ": " << table << ": " << problem;
    }
    if (testutil::ReadAll(*mem_, "core.dbt").size() >= 512) {
      std::string problem;
      EXPECT_TRUE(tablestore::CheckMemo(*mem_, "core.dbt", &problem))
          << context << ": core.dbt: " << problem;
    }
  }

  std::string input_;
  std::unique_ptr<core::FileSystem> mem_;
  std::unique_ptr<core::FaultyFileSystem> fs_;
  testutil::ScriptedReport report_;
};

TEST_F(FaultRunTest, FailedWriteToEachOutputFileEndsInItsWriteError) {
  struct Case {
    const char* path;  // a part of the file's name, to match its path
    const char* message;
  };
  const Case cases[] = {
      {"data2.txt", "Error BASE/1011  Write error: data2.txt"},
      {"abstract.txt", "Error BASE/1011  Write error: abstract.txt"},
      {"temp.txt", "Error TERM/1011  Write error: temp.txt"},
      {"wc10.vec", "Error TERM/1011  Write error: wc10.vec"},
      {"batch.txt", "Error TERM/1011  Write error: batch.txt"},
      {"fmtrx.net", "Error TERM/1011  Write error: fmtrx.net"},
      {"words.txt", "Error SDF/1011  Write error: words.txt"},
      {"data.dbf", "Error DBFNTX/1011  Write error: data.dbf"},
      {"core.dbt", "Error DBFNTX/1011  Write error: core.dbt"},
      {"au8.ntx", "Error DBFNTX/1011  Write error: au8.ntx"},
      {"edgelist.dbf", "Error DBFNTX/1011  Write error: edgelist.dbf"},
      {"varnr.ntx", "Error DBFNTX/1011  Write error: varnr.ntx"},
  };
  // A write fails as the file takes it, or later, finished behind the
  // writer's back, as the file's flush at the end tells: the same error.
  for (const core::FaultOp op :
       {core::FaultOp::kWrite, core::FaultOp::kFlush}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path);
      SCOPED_TRACE(op == core::FaultOp::kWrite ? "write" : "flush");
      Fresh();
      fs_->Inject({op, c.path, 1, -1, ENOSPC});
      report_.Reset("DRDRDR");  // answers the error does not allow
      core::Status status = RunMain(*fs_, report_);
      ASSERT_TRUE(status.is_quit());
      const core::Error& error = status.error();
      EXPECT_EQ(error.Message(), c.message);
      EXPECT_EQ(error.os_code, ENOSPC);
      EXPECT_FALSE(error.can_retry);
      EXPECT_FALSE(error.can_default);
      // Asked again after each answer it does not allow, until Quit.
      ASSERT_EQ(report_.asked().size(), 7u);
      for (const core::Error& asked : report_.asked()) {
        EXPECT_EQ(asked.Message(), c.message);
      }
      ExpectFilesSound(c.path);
    }
  }
  // mtrx.net on its own: "mtrx.net" is also part of the name fmtrx.net.
  Fresh();
  fs_->Inject({core::FaultOp::kWrite, "mtrx.net", 1, 1, ENOSPC});
  report_.Reset("");
  core::Status status = RunMain(*fs_, report_);
  ASSERT_TRUE(status.is_quit());
  EXPECT_EQ(status.error().Message(), "Error TERM/1011  Write error: mtrx.net");
  EXPECT_FALSE(mem_->IsPlainFile("fmtrx.net"));
}

// A disk that fills up at any point of the run: each run that does not fit
// ends in one "Write error" with the disk-full code and Quit only, and
// every table written so far reads back whole.
TEST_F(FaultRunTest, FullDiskAnywhereEndsInAWriteErrorWithSoundTables) {
  ASSERT_TRUE(RunMain(*fs_, report_).ok());
  const std::uint64_t total = fs_->space_used();
  ASSERT_GT(total, 100000u);
  // Steps through the whole run, then finely through its last files (the
  // network stage writes little).
  std::vector<std::uint64_t> limits;
  for (std::uint64_t limit = 0; limit < total; limit += total / 97 + 1) {
    limits.push_back(limit);
  }
  // Files erased and replaced on the way make the run need more room than it
  // leaves taken; limits past that let the run end normally.
  for (std::uint64_t limit = total - 20000; limit < total + 20000;
       limit += 250) {
    limits.push_back(limit);
  }
  std::set<std::string> failed_files;
  for (std::uint64_t limit : limits) {
    std::string context = "limit " + std::to_string(limit);
    Fresh();
    fs_->SetSpaceLimit(limit);
    report_.Reset("");
    core::Status status = RunMain(*fs_, report_);
    if (status.ok() && limit >= total) continue;
    ASSERT_TRUE(status.is_quit()) << context;
    failed_files.insert(status.error().file_name);
    EXPECT_EQ(status.error().description, "Write error") << context;
    EXPECT_EQ(status.error().os_code, ENOSPC) << context;
    EXPECT_EQ(report_.asked().size(), 1u) << context;
    ExpectFilesSound(context);
  }
  // The limits reach the files of every stage.
  for (const char* file : {"data2.txt", "data.dbf", "core.dbt", "au.ntx",
                           "temp.txt", "batch.txt", "words.txt", "mtrx.net"}) {
    EXPECT_TRUE(failed_files.count(file)) << file;
  }
}

// A file that cannot be created at first: "Retry" makes the run whole, with
// the same networks as an undisturbed run; "Default" goes on without the
// file and the run ends, normally or in a report that offers only Quit,
// without a crash and with sound tables. The byte files (data2.txt,
// abstract.txt) report nothing: their create fails only in its result.
TEST_F(FaultRunTest, CreateErrorRetriedOrPassedOver) {
  ASSERT_TRUE(RunMain(*fs_, report_).ok());
  const std::string mtrx = testutil::ReadAll(*mem_, "mtrx.net");
  const std::string fmtrx = testutil::ReadAll(*mem_, "fmtrx.net");
  std::vector<std::string> files(std::begin(kTables), std::end(kTables));
  for (const char* other :
       {"core.dbt", "au.ntx", "au8.ntx", "au9.ntx", "nr.ntx", "sc.ntx",
        "country.ntx", "ucountry.ntx", "words.ntx", "both.ntx", "varnr.ntx",
        "temp.txt", "wc10.vec", "batch.txt", "words.txt", "mtrx.net",
        "fmtrx.net"}) {
    files.push_back(other);
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    Fresh();
    fs_->Inject({core::FaultOp::kCreate, file, 1, 1, EACCES});
    report_.Reset("R");
    ASSERT_TRUE(RunMain(*fs_, report_).ok());
    ASSERT_EQ(report_.asked().size(), 1u);
    EXPECT_EQ(report_.asked()[0].description, "Create error");
    EXPECT_EQ(report_.asked()[0].file_name, file);
    EXPECT_EQ(testutil::ReadAll(*mem_, "mtrx.net"), mtrx);
    EXPECT_EQ(testutil::ReadAll(*mem_, "fmtrx.net"), fmtrx);

    Fresh();
    fs_->Inject({core::FaultOp::kCreate, file, 1, -1, EACCES});
    DefaultingReport passing;
    core::Status status = RunMain(*fs_, passing);
    ASSERT_GT(passing.asked, 0);
    if (!status.ok()) {
      ASSERT_TRUE(status.is_quit());
      EXPECT_FALSE(status.error().can_default) << status.error().Message();
    }
    ExpectFilesSound(file);
  }
}

// Issue 16: a second run in the same directory emptied the tables of the
// first, which still ended with status 0. With the directory lock held by
// another program the run asks before it touches any file: each "Retry"
// tries the lock again, and once it is free the run ends as a solo run
// does; "Quit" ends it at MAIN(1) with nothing written, created or erased.
TEST_F(FaultRunTest, Issue16DirectoryHeldByAnotherRunIsReportedFirst) {
  ASSERT_TRUE(RunMain(*fs_, report_).ok());
  const std::string mtrx = testutil::ReadAll(*mem_, "mtrx.net");
  const std::string fmtrx = testutil::ReadAll(*mem_, "fmtrx.net");

  Fresh();
  fs_->Inject({core::FaultOp::kLock, "", 1, 2, core::InUseCode()});
  report_.Reset("RR");
  ASSERT_TRUE(RunMain(*fs_, report_).ok());
  ASSERT_EQ(report_.asked().size(), 2u);
  for (const core::Error& asked : report_.asked()) {
    EXPECT_EQ(asked.Message(),
              "Error BASE/1032  Directory in use by another run");
    EXPECT_EQ(asked.OsText(), "(DOS Error 32)");
    EXPECT_TRUE(asked.can_retry);
    EXPECT_FALSE(asked.can_default);
  }
  EXPECT_EQ(testutil::ReadAll(*mem_, "mtrx.net"), mtrx);
  EXPECT_EQ(testutil::ReadAll(*mem_, "fmtrx.net"), fmtrx);

  Fresh();
  fs_->Inject({core::FaultOp::kLock, "", 1, -1, core::InUseCode()});
  report_.Reset("RDQ");  // "Default" is not offered: asked again
  core::Status status = RunMain(*fs_, report_);
  ASSERT_TRUE(status.is_quit());
  EXPECT_EQ(report_.asked().size(), 3u);
  EXPECT_EQ(QuitReportText(status),
            "\nError BASE/1032  Directory in use by another run (DOS Error 32)"
            "\nCalled from MAIN(1)  ");
  EXPECT_EQ(fs_->bytes_written(), 0u);
  EXPECT_EQ(testutil::ReadAll(*mem_, "data.txt"), input_);
  EXPECT_FALSE(mem_->IsPlainFile("data2.txt"));
  for (const char* table : kTables) EXPECT_FALSE(mem_->IsPlainFile(table));
}

// A directory that cannot be locked at all (flock refused on a directory
// or not offered, as on some network file systems) does not stop the run:
// it goes on unlocked, asks nothing and writes what a locked run writes.
TEST_F(FaultRunTest, UnlockableDirectoryRunsUnlocked) {
  ASSERT_TRUE(RunMain(*fs_, report_).ok());
  const std::string mtrx = testutil::ReadAll(*mem_, "mtrx.net");
  const std::string fmtrx = testutil::ReadAll(*mem_, "fmtrx.net");
  for (int code : {EBADF, ENOLCK, EOPNOTSUPP, ENOSYS, EACCES}) {
    SCOPED_TRACE(code);
    Fresh();
    fs_->Inject({core::FaultOp::kLock, "", 1, -1, code});
    report_.Reset("");
    ASSERT_TRUE(RunMain(*fs_, report_).ok());
    EXPECT_TRUE(report_.asked().empty());
    EXPECT_EQ(testutil::ReadAll(*mem_, "mtrx.net"), mtrx);
    EXPECT_EQ(testutil::ReadAll(*mem_, "fmtrx.net"), fmtrx);
  }
}

// A read of data.txt that fails (a failing disk, a soft network mount) is
// not its end: the first step ends in "Read error", Quit only, before any
// table is made from the part read, and no network file is written. The
// input is made larger than one read so that the fault falls in the middle.
TEST_F(FaultRunTest, FailedReadOfTheExportIsAReadError) {
  std::string big;
  while (big.size() < 400000) big += input_;
  for (int nth : {1, 3}) {
    SCOPED_TRACE(nth);
    mem_ = core::NewMemoryFileSystem();
    testutil::WriteAll(*mem_, "data.txt", big);
    fs_ = std::make_unique<core::FaultyFileSystem>(*mem_);
    fs_->Inject({core::FaultOp::kRead, "data.txt", nth, 1, EIO});
    report_.Reset("");
    core::Status status = RunMain(*fs_, report_);
    ASSERT_TRUE(status.is_quit());
    EXPECT_EQ(QuitReportText(status),
              "\nError BASE/1010  Read error: data.txt (DOS Error 5)"
              "\nCalled from ISI(5)  \nCalled from MAIN(6)  ");
    EXPECT_EQ(report_.asked().size(), 1u);
    EXPECT_FALSE(mem_->IsPlainFile("core.dbf"));
    EXPECT_FALSE(mem_->IsPlainFile("mtrx.net"));
    EXPECT_FALSE(mem_->IsPlainFile("fmtrx.net"));
  }
}

}  // namespace
}  // namespace app
