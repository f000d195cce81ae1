// Failures of the table store: what the report is asked, and what each
// answer does.
#include <sys/stat.h>

#include <functional>
#include <string>

#include "core/faulty_file_system.h"
#include "table_fixture.h"
#include "testutil/temp_dir.h"
#include "text/text.h"

namespace tablestore {
namespace {

using ErrorsTest = TableTest;

// A report that runs `fix` and answers Retry the first time, then Quit.
class FixingReport : public core::ErrorReport {
 public:
  // The callable runs later, inside Ask, so whatever it captures by reference must outlive this
  // report.
  explicit FixingReport(std::function<void()> fix) : fix_(std::move(fix)) {}
  core::Answer Ask(const core::Error& error) override {
    asked.push_back(error);
    // The error is recorded before the count is tested. The first call sees size 1 and goes on to
    // Retry; a second sees 2 and quits, so an operation that keeps failing cannot loop for ever.
    if (asked.size() > 1) return core::Answer::kQuit;
    fix_();
    return core::Answer::kRetry;
  }
  // Public so that tests can count the questions; a single entry means the retried operation went
  // through.
  std::vector<core::Error> asked;

 private:
  std::function<void()> fix_;
};

TEST_F(ErrorsTest, MissingTablePassedOverLeavesTheAreaEmpty) {
  // Answers are used up in order: D passes over the open error, Q ends the later Skip.
  report_.Reset("DQ");
  bool opened = true;
  // Passing over an error is not a failure, so the status is ok and only the flag says that
  // nothing was opened. It starts as true to prove that Use sets it.
  ASSERT_TRUE(db().Use("cs", &opened).ok());
  EXPECT_FALSE(opened);
  ASSERT_EQ(report_.asked().size(), 1u);
  const core::Error& e = report_.asked()[0];
  EXPECT_EQ(e.Message(), "Error DBFNTX/1001  Open error: cs.dbf");
  EXPECT_EQ(e.OsText(), "(DOS Error 2)");
  EXPECT_TRUE(e.can_retry);
  EXPECT_TRUE(e.can_default);
  EXPECT_FALSE(db().InUse());
  // The next operation on the empty area reports, offering only Quit.
  Status s = db().Skip();
  EXPECT_TRUE(s.is_quit());
  ASSERT_EQ(report_.asked().size(), 2u);
  EXPECT_EQ(report_.asked()[1].Message(),
            "Error DBCMD/2001  Workarea not in use: DBSKIP");
  EXPECT_FALSE(report_.asked()[1].can_retry);
  EXPECT_FALSE(report_.asked()[1].can_default);
}

TEST_F(ErrorsTest, TableHeldByAnotherProgramIsPassedOverSilently) {
  Make("t", {{"x", "C", 1, 0}});
  ASSERT_TRUE(db().CloseAll().ok());
  core::FaultyFileSystem faulty(fs());
  // Makes the open of t.dbf fail with the in-use code while the file itself stays intact. That
  // code is handled without asking the report, so a caller learns of it only through the flag.
  faulty.Inject({core::FaultOp::kOpen, "t.dbf", 1, 1, core::InUseCode()});
  Workspace db2(faulty, report_);
  bool opened = true;
  ASSERT_TRUE(db2.Use("t", &opened).ok());
  EXPECT_FALSE(opened);
  EXPECT_FALSE(db2.InUse());
  EXPECT_TRUE(report_.asked().empty());
}

TEST_F(ErrorsTest, QuitOnAnOpenErrorReturnsAQuitStatus) {
  report_.Reset("Q");
  Status s = db().Use("cs");
  ASSERT_TRUE(s.is_quit());
  // The Quit status carries the error that was asked about, so callers can tell the cause without
  // consulting the report.
  EXPECT_EQ(s.error().subcode, 1001);
}

TEST_F(ErrorsTest, RetryOpensTheTableOnceItExists) {
  // Creates the missing table while the first Use is still waiting for its answer. The inner
  // workspace is destroyed when the callable returns, before the retry looks for the file.
  FixingReport fixing([&]() {
    Workspace other(fs(), report_);
    ASSERT_TRUE(other.Create("cs", {{"x", "C", 3, 0}}).ok());
  });
  Workspace db2(fs(), fixing);
  bool opened = false;
  ASSERT_TRUE(db2.Use("cs", &opened).ok());
  EXPECT_TRUE(opened);
  EXPECT_EQ(fixing.asked.size(), 1u);
  EXPECT_TRUE(db2.InUse());
}

TEST_F(ErrorsTest, CreateFailsWhereADirectoryStandsInTheWay) {
  testutil::ScopedTempDir dir;
  // A file cannot be created while a directory holds its name. Removing the directory inside the
  // report clears the way for the second attempt. This needs a real directory on disk, hence the
  // separate Posix file system.
  ASSERT_EQ(::mkdir(dir.File("t.dbf").c_str(), 0755), 0);
  std::unique_ptr<core::FileSystem> posix =
      core::NewPosixFileSystem(dir.path());
  FixingReport fixing([&]() { ::rmdir(dir.File("t.dbf").c_str()); });
  Workspace db2(*posix, fixing);
  ASSERT_TRUE(db2.Create("t", {{"x", "C", 3, 0}}).ok());
  ASSERT_EQ(fixing.asked.size(), 1u);
  EXPECT_EQ(fixing.asked[0].Message(),
            "Error DBFNTX/1004  Create error: t.dbf");
  EXPECT_NE(fixing.asked[0].os_code, 0);
  EXPECT_TRUE(db2.InUse());  // the retry created it
  ASSERT_TRUE(db2.CloseAll().ok());
  std::string problem;
  EXPECT_TRUE(CheckTable(*posix, "t.dbf", &problem)) << problem;

  // The same obstacle, but answered with Default: Create returns ok after one question and the
  // area stays empty.
  testutil::ScriptedReport pass_over("D");
  ASSERT_EQ(::mkdir(dir.File("u.dbf").c_str(), 0755), 0);
  Workspace db3(*posix, pass_over);
  ASSERT_TRUE(db3.Create("u", {{"x", "C", 3, 0}}).ok());
  EXPECT_FALSE(db3.InUse());
  EXPECT_EQ(pass_over.asked().size(), 1u);
}

TEST_F(ErrorsTest, DamagedTablesAreReportedOnOpen) {
  struct Case {
    const char* name;
    std::function<void(core::FileSystem&)> damage;
    int subcode;
    // Of the damage listed here, only a wrong type letter and a wrong record length offer no
    // Retry.
    bool can_retry;
  };
  // The intact table has a header of 32 + 2 * 32 + 2 = 98 bytes and records of 1 + 3 + 10 = 14. A
  // cut at 60 therefore falls inside the first descriptor and a cut at 20 inside the leading 32
  // bytes. Offset 32 + 11 is the type letter of the first field, and offset 10 the low byte of the
  // record length, where 99 contradicts 14.
  const Case cases[] = {
      {"unknown version byte",
       [](core::FileSystem& f) { testutil::SetByte(f, "t.dbf", 0, 0x05); },
       1012, true},
      {"descriptors cut short",
       [](core::FileSystem& f) { testutil::TruncateTo(f, "t.dbf", 60); }, 1012,
       true},
      {"header cut short",
       [](core::FileSystem& f) { testutil::TruncateTo(f, "t.dbf", 20); }, 1010,
       true},
      {"empty file",
       [](core::FileSystem& f) { testutil::TruncateTo(f, "t.dbf", 0); }, 1010,
       true},
      {"unknown type letter",
       [](core::FileSystem& f) { testutil::SetByte(f, "t.dbf", 32 + 11, 'X'); },
       1012, false},
      {"record length not matching the fields",
       [](core::FileSystem& f) { testutil::SetByte(f, "t.dbf", 10, 99); }, 1012,
       false},
      {"memo file missing",
       [](core::FileSystem& f) { (void)f.Remove("t.dbt"); }, 1002, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    report_.Reset("D");
    // The table is created anew for each case, so damage does not add up from one to the next.
    ASSERT_TRUE(db().Create("t", {{"x", "C", 3, 0}, {"m", "M", 10, 0}}).ok());
    AppendTexts("x", {"a", "b"});
    ASSERT_TRUE(db().CloseAll().ok());
    // The damage must come after the close, or the store could still write over it.
    c.damage(fs());
    bool opened = true;
    ASSERT_TRUE(db().Use("t", &opened).ok());
    EXPECT_FALSE(opened);
    ASSERT_EQ(report_.asked().size(), 1u);
    EXPECT_EQ(report_.asked()[0].subsystem, "DBFNTX");
    EXPECT_EQ(report_.asked()[0].subcode, c.subcode);
    EXPECT_EQ(report_.asked()[0].can_retry, c.can_retry);
    EXPECT_TRUE(report_.asked()[0].can_default);
    EXPECT_FALSE(db().InUse());
  }
}

// Every prefix of a table file opens cleanly or is reported, and what
// opens can be walked and closed.
TEST_F(ErrorsTest, TableCutAtEveryLengthOpensOrIsReported) {
  Make("t", {{"x", "C", 3, 0}, {"n", "N", 4, 1}, {"m", "M", 10, 0}});
  AppendTexts("x", {"a", "b", "c"});
  ASSERT_TRUE(db().Replace(F("m"), "memo").ok());
  ASSERT_TRUE(db().CloseAll().ok());
  const std::string whole = Bytes("t.dbf");
  // The whole file has a header of 32 + 3 * 32 + 2 = 130 bytes, three records of 1 + 3 + 4 + 10 =
  // 18 and an end mark, so 185 bytes. The loop tries every length from 0 up to and including the
  // full one.
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE(length);
    testutil::WriteAll(fs(), "t.dbf", whole.substr(0, length));
    // The script is refilled for each length, with spare Defaults for a cut that raises more than
    // one question.
    report_.Reset("DDDDDD");
    bool opened = false;
    ASSERT_TRUE(db().Use("t", &opened).ok());
    // Ties the two outcomes together: a table opens without any question, or a question was asked
    // and it stays closed. A table that opens after a complaint fails here, and so does one
    // refused in silence.
    EXPECT_EQ(opened, report_.asked().empty());
    if (!opened) continue;
    Field m = F("m");
    std::string value;
    while (!db().Eof()) {
      ASSERT_TRUE(db().Memo(m, &value).ok());
      ASSERT_TRUE(db().Skip().ok());
    }
    // A cut may lose records but must not make the count exceed the three that were written.
    EXPECT_LE(db().RecCount(), 3);
    ASSERT_TRUE(db().CloseAll().ok());
  }
}

TEST_F(ErrorsTest, BadMemoReferenceIsCorruption) {
  Make("t", {{"m", "M", 10, 0}});
  ASSERT_TRUE(db().Append().ok());
  ASSERT_TRUE(db().Replace(F("m"), "text").ok());
  ASSERT_TRUE(db().CloseAll().ok());
  // The memo reference starts at 32 + 32 + 2 + 1 = 67, after the header, one descriptor, the two
  // closing bytes and the deletion flag. This changes its character 8, at offset 75, and the next
  // line puts a letter at character 5, offset 72, so it is no longer a plain number.
  testutil::SetByte(fs(), "t.dbf", 32 + 32 + 2 + 1 + 8, '7');  // "       171"?
  testutil::SetByte(fs(), "t.dbf", 32 + 32 + 2 + 1 + 5, 'x');
  // The table still opens; the reference is checked only when the memo is read.
  ASSERT_TRUE(db().Use("t").ok());
  report_.Reset("D");
  // The old content shows that a passed-over error clears the output instead of leaving it as it
  // was.
  std::string value = "old";
  ASSERT_TRUE(db().Memo(F("m"), &value).ok());
  EXPECT_EQ(value, "");
  ASSERT_EQ(report_.asked().size(), 1u);
  EXPECT_EQ(report_.asked()[0].Message(),
            "Error DBFNTX/1012  Corruption detected: t.dbf");
  EXPECT_FALSE(report_.asked()[0].can_retry);
}

TEST_F(ErrorsTest, PassedOverWidthErrorIsFollowedByVariableDoesNotExist) {
  Make("t", {{"n", "N", 4, 0}});
  ASSERT_TRUE(db().Append().ok());
  // Default on the width error, Retry on the missing variable (which repeats
  // the replace and its report), then Default and Quit.
  report_.Reset("DRDQ");
  Status s = db().Replace(F("n"), 12345.0);
  EXPECT_TRUE(s.is_quit());
  std::vector<std::string> expected = {
      "Error DBFNTX/1021  Data width error: N",
      "Error BASE/1003  Variable does not exist: N",
      "Error DBFNTX/1021  Data width error: N",
      "Error BASE/1003  Variable does not exist: N",
  };
  EXPECT_EQ(report_.Messages(), expected);
  // The two questions offer opposite choices: a width error can be passed over but not retried, a
  // missing variable can be retried but not passed over.
  EXPECT_FALSE(report_.asked()[0].can_retry);
  EXPECT_TRUE(report_.asked()[0].can_default);
  EXPECT_TRUE(report_.asked()[1].can_retry);
  EXPECT_FALSE(report_.asked()[1].can_default);
  // 12345 needs five digits in a field of four. Asterisks are stored in its place, and they stay
  // even though the run ended with Quit.
  EXPECT_EQ(db().Text(F("n")), "****");
}

TEST_F(ErrorsTest, WrongKindOfValueLeavesTheFieldUnchanged) {
  Make("t", {{"n", "N", 4, 0}, {"c", "C", 3, 0}});
  ASSERT_TRUE(db().Append().ok());
  ASSERT_TRUE(db().Replace(F("n"), 42.0).ok());
  // D passes over the type error and Q answers the question that follows. In contrast to a width
  // error, the old value survives, so the field reads 42 and not asterisks.
  report_.Reset("DQ");
  EXPECT_TRUE(db().Replace(F("n"), "text").is_quit());
  EXPECT_EQ(report_.Messages()[0], "Error DBFNTX/1020  Data type error: N");
  EXPECT_EQ(db().Text(F("n")), "  42");
  report_.Reset("DQ");
  EXPECT_TRUE(db().Replace(F("c"), 1.0).is_quit());
  EXPECT_EQ(report_.asked()[0].subcode, 1020);
  // Blanks are what a freshly appended record holds, so nothing was written here.
  EXPECT_EQ(db().Text(F("c")), "   ");
}

TEST_F(ErrorsTest, UnknownFieldNameIsVariableDoesNotExist) {
  Make("t", {{"n", "N", 4, 0}});
  report_.Reset("Q");
  Field f;
  Status s = db().FieldOf("nosuch", &f);
  EXPECT_TRUE(s.is_quit());
  EXPECT_EQ(report_.Messages()[0],
            "Error BASE/1003  Variable does not exist: NOSUCH");
}

TEST_F(ErrorsTest, AliasesMustBeFreeAndWellFormed) {
  Make("t", {{"x", "C", 1, 0}});
  // The copied bytes form a valid table, so the leading digit of the name is the only thing left
  // to object to.
  testutil::WriteAll(fs(), "1abc.dbf", Bytes("t.dbf"));
  // Area 1 keeps T open, so its alias is taken. Working in empty area 2 avoids replacing that
  // table and lets InUse show that nothing was opened.
  db().Select(2);
  struct Case {
    const char* table;
    const char* message;
  };
  const Case cases[] = {
      {"t", "Error DBCMD/1011  Alias already in use: T"},
      {"1abc", "Error DBCMD/1010  Illegal characters in alias: 1ABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    report_.Reset("D");
    bool opened = true;
    ASSERT_TRUE(db().Use(c.table, &opened).ok());
    EXPECT_FALSE(opened);
    EXPECT_FALSE(db().InUse());
    ASSERT_EQ(report_.asked().size(), 1u);
    EXPECT_EQ(report_.asked()[0].Message(), c.message);
    EXPECT_FALSE(report_.asked()[0].can_retry);
    EXPECT_TRUE(report_.asked()[0].can_default);
  }
}

// A full disk while records are written: the run quits, and the close after
// Quit leaves a table holding exactly the records that reached the disk.
TEST_F(ErrorsTest, FullDiskThenQuitLeavesAConsistentTable) {
  core::FaultyFileSystem faulty(fs());
  testutil::ScriptedReport quit("Q");
  Workspace db2(faulty, quit);
  ASSERT_TRUE(db2.Create("t", {{"x", "C", 200, 0}, {"m", "M", 10, 0}}).ok());
  Field x;
  Field m;
  ASSERT_TRUE(db2.FieldOf("x", &x).ok());
  ASSERT_TRUE(db2.FieldOf("m", &m).ok());
  // Allows 204877 more bytes. A record takes 1 + 200 + 10 = 211, so at most 970 can reach the
  // disk, and the loop bound of 100000 only stops a run in which the limit has no effect.
  faulty.SetWriteLimit(faulty.bytes_written() + 200 * 1024 + 77);
  Status s;
  int appended = 0;
  // The increment also runs after the failing pass, so the count includes the record that could
  // not be finished. That is why the number kept must be strictly smaller.
  for (; appended < 100000 && s.ok(); ++appended) {
    s = db2.Append();
    if (s.ok()) s = db2.Replace(x, "record " + std::to_string(appended + 1));
    // Every hundredth record, starting with the first, also writes a memo, so both files are
    // growing when space runs out.
    if (s.ok() && appended % 100 == 0) s = db2.Replace(m, "memo text");
  }
  // Data may still be waiting to be written when the loop ends, so the disk error can also surface
  // at the close.
  if (s.ok()) s = db2.CloseAll();
  ASSERT_TRUE(s.is_quit());
  EXPECT_EQ(s.error().subcode, 1011);
  EXPECT_EQ(s.error().os_code, ENOSPC);
  // Overwriting bytes in place needs no new space on a real disk.
  faulty.SetWriteLimit(faulty.bytes_written() + 1 + 32 + 8);
  db2.CloseAllAfterQuit();
  ExpectTableSound("t.dbf");
  std::string problem;
  EXPECT_TRUE(CheckMemo(fs(), "t.dbt", &problem)) << problem;
  // This workspace uses the underlying file system directly, so the write limit does not affect
  // the check.
  ASSERT_TRUE(db().Use("t").ok());
  std::int64_t kept = db().RecCount();
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, appended);
  ASSERT_TRUE(db().GoTo(kept).ok());
  // The last record counted must hold its own number, which shows that the header does not count
  // one that was only partly written.
  EXPECT_EQ(text::Trim(db().Text(F("x"))), "record " + std::to_string(kept));
}

// The same for the table a copy makes, which lives in no work area while
// it is written: after Quit it holds the records that reached the disk, and
// its header counts them. With and without a memo field.
TEST_F(ErrorsTest, CopyCutShortByAFullDiskLeavesAConsistentCopy) {
  for (bool with_memo : {false, true}) {
    SCOPED_TRACE(with_memo ? "with memo" : "without memo");
    std::vector<FieldSpec> fields = {{"x", "C", 250, 0}};
    if (with_memo) fields.push_back({"m", "M", 10, 0});
    Make("src", fields);
    // Built and closed through the plain file system, so the space limit set later strikes the
    // copy and not the source.
    for (int i = 1; i <= 2000; ++i) {
      ASSERT_TRUE(db().Append().ok());
      ASSERT_TRUE(db().Replace(F("x"), "row " + std::to_string(i)).ok());
      if (with_memo) {
        ASSERT_TRUE(db().Replace(F("m"), "memo").ok());
      }
    }
    ASSERT_TRUE(db().CloseAll().ok());
    core::FaultyFileSystem faulty(fs());
    testutil::ScriptedReport quit("Q");
    Workspace db2(faulty, quit);
    ASSERT_TRUE(db2.Use("src").ok());
    // Even without memos the copy needs 2000 * 251 = 502000 bytes for its records, well over the
    // 307277 allowed, so it has to stop part way.
    faulty.SetSpaceLimit(300 * 1024 + 77);
    Status s = db2.Copy("dst");
    ASSERT_TRUE(s.is_quit());
    EXPECT_EQ(s.error().description, "Write error");
    db2.CloseAllAfterQuit();
    ExpectTableSound("dst.dbf");
    ASSERT_TRUE(db().Use("dst").ok());
    std::int64_t kept = db().RecCount();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 2000);
    ASSERT_TRUE(db().GoTo(kept).ok());
    EXPECT_EQ(text::Trim(db().Text(F("x"))), "row " + std::to_string(kept));
    // Frees the area and the files, since the second pass creates src again with a memo field.
    ASSERT_TRUE(db().CloseAll().ok());
  }
}

TEST_F(ErrorsTest, CreationWithABadFieldListIsAnArgumentError) {
  struct Case {
    const char* name;
    std::vector<FieldSpec> fields;
  };
  const Case cases[] = {
      {"unknown type", {{"a", "X", 3, 0}}},
      {"numeric wider than 255", {{"a", "N", 256, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    report_.Reset("DQ");
    Status s = db().Create("bad", c.fields);
    EXPECT_TRUE(s.is_quit());
    EXPECT_EQ(report_.Messages()[0],
              "Error DBCMD/1014  Argument error: __DBCREATE");
    // The field list is checked before any file is created, so a refusal leaves nothing behind.
    EXPECT_FALSE(testutil::Exists(fs(), "bad.dbf"));
  }
  // A record longer than 65535 bytes is a width error; passed over, no
  // file is written.
  report_.Reset("D");
  // Each width is acceptable alone, but with the deletion flag the record would take 1 + 40000 +
  // 40000 = 80001 bytes.
  ASSERT_TRUE(
      db().Create("bad", {{"a", "C", 40000, 0}, {"b", "C", 40000, 0}}).ok());
  EXPECT_EQ(report_.Messages(),
            std::vector<std::string>{
                "Error DBFNTX/1021  Data width error: __DBCREATE"});
  EXPECT_FALSE(db().InUse());
  EXPECT_FALSE(testutil::Exists(fs(), "bad.dbf"));
  // An empty name makes the creation fail without a report.
  report_.Reset("");
  ASSERT_TRUE(db().Create("bad", {{"  ", "C", 3, 0}}).ok());
  EXPECT_FALSE(db().InUse());
  EXPECT_TRUE(report_.asked().empty());
  EXPECT_FALSE(testutil::Exists(fs(), "bad.dbf"));
}

}  // namespace
}  // namespace tablestore
