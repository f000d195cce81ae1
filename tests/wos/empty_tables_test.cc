/*
 * Checks that CreateEmptyTables leaves a fixed set of empty tables, whatever the directory held
 * before. The expected structures stand in kTables; one test compares them with what the step
 * creates over old files, and compares the bytes with those from a fresh directory. The other
 * makes one create fail and checks which files exist after the quit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil/stage_context.h"
#include "wos/steps.h"

namespace wos {
namespace {

using testutil::Row;
using testutil::Trimmed;
using Rows = std::vector<Row>;

struct Expected {
  const char* table;
  std::vector<tablestore::FieldSpec> fields;
};

// Gives one line per field, such as "AUNR N 4.0". Comparing the whole text makes a changed field
// order count as a difference, and a failed check prints both structures readably.
std::string Describe(const std::vector<tablestore::FieldSpec>& fields) {
  std::string s;
  for (const tablestore::FieldSpec& f : fields) {
    s += f.name + " " + f.type + " " + std::to_string(f.width) + "." +
         std::to_string(f.decimals) + "\n";
  }
  return s;
}

// Shared by au, af and em. kTables copies it while the globals are initialised, which runs from
// top to bottom, so this definition has to stay above it.
const std::vector<tablestore::FieldSpec> kAuthor = {
    {"NR", "C", 8, 0}, {"AU", "C", 80, 0}, {"AUNR", "N", 4, 0}};

// Table names carry no extension, because Use takes them as they are and the byte comparison adds
// ".dbf" itself. The M fields of core are memos, whose text lives in core.dbt.
const Expected kTables[] = {
    {"data", {{"DATA", "C", 210, 0}, {"FIELDN", "C", 3, 0}}},
    {"au", kAuthor},
    {"af", kAuthor},
    {"em", kAuthor},
    {"cs",
     {{"NR", "C", 8, 0},
      {"CSNR", "N", 6, 0},
      {"CS", "C", 254, 0},
      {"COUNTRY", "C", 80, 0}}},
    {"cr",
     {{"NR", "C", 8, 0},
      {"CR", "C", 254, 0},
      {"RAU", "C", 254, 0},
      {"RPY", "N", 5, 0},
      {"JOURNALCR", "C", 40, 0},
      {"DOI", "C", 90, 0}}},
    {"core",
     {{"NR", "C", 8, 0},       {"TI", "C", 254, 0},     {"SO", "C", 154, 0},
      {"SE", "C", 154, 0},     {"LA", "C", 10, 0},      {"DT", "C", 50, 0},
      {"AB", "M", 10, 0},      {"SN", "C", 15, 0},      {"PU", "C", 50, 0},
      {"TC", "N", 6, 0},       {"BP", "C", 10, 0},      {"EP", "C", 10, 0},
      {"PG", "C", 3, 0},       {"J9", "C", 40, 0},      {"PY", "C", 10, 0},
      {"PD", "C", 10, 0},      {"VL", "C", 10, 0},      {"IS", "C", 5, 0},
      {"DOI", "C", 90, 0},     {"UT", "C", 30, 0},      {"PMID", "C", 10, 0},
      {"RP", "C", 254, 0},     {"DE", "C", 254, 0},     {"NREF", "N", 5, 0},
      {"WC", "C", 254, 0},     {"SC", "C", 254, 0},     {"ID", "C", 254, 0},
      {"FU", "C", 254, 0},     {"FU_LONG", "M", 10, 0}, {"FX", "C", 254, 0},
      {"FX_LONG", "M", 10, 0}, {"Z9", "N", 6, 0},       {"U1", "N", 6, 0},
      {"U2", "N", 6, 0},       {"GA", "C", 10, 0},      {"CR", "C", 80, 0}}},
    {"csau", {{"NR", "C", 8, 0}, {"AFNR", "N", 6, 0}, {"CSNR", "N", 6, 0}}},
};

// A directory left by an earlier run: filled tables, a long memo file and
// a stale structure-description table are all replaced by empty tables.
TEST(Generate, ReplacesEarlierTablesWithEmptyOnesOfTheFixedStructures) {
  testutil::StageContext run;
  run.WriteData2({"FN header", "PT J", "PY 2001", "ER", "PT J", "ER"});
  ASSERT_TRUE(run.RunImportThrough(&AssembleCoreRecords).ok());
  std::string old_memo(5000, 'x');
  // These 5000 bytes stand in for a used memo file; any of them surviving would break the
  // comparison with the fresh core.dbt at the end.
  run.WriteFile("core.dbt", old_memo);
  run.WriteFile("temp.dbf", "not a table");

  ASSERT_TRUE(run.RunImportThrough(&CreateEmptyTables).ok());
  EXPECT_TRUE(run.report().asked().empty());
  EXPECT_TRUE(run.AllClosed());
  EXPECT_FALSE(run.fs().IsPlainFile("temp.dbf"));

  for (const Expected& expected : kTables) {
    SCOPED_TRACE(expected.table);
    // Each round opens its table in the same work area and closes it again, so none is still open
    // when the files are read as bytes below.
    run.db().Select(1);
    ASSERT_TRUE(run.db().Use(expected.table).ok());
    EXPECT_EQ(run.db().RecCount(), 0);
    EXPECT_EQ(Describe(run.db().Structure()), Describe(expected.fields));
    ASSERT_TRUE(run.db().CloseAll().ok());
  }

  // Every file the same bytes as in a directory where nothing was before;
  // core.dbt is made anew.
  testutil::StageContext fresh;
  ASSERT_TRUE(fresh.RunImportThrough(&CreateEmptyTables).ok());
  for (const Expected& expected : kTables) {
    std::string file = std::string(expected.table) + ".dbf";
    EXPECT_EQ(run.ReadFile(file), fresh.ReadFile(file)) << file;
  }
  std::string new_memo = run.ReadFile("core.dbt");
  // Without this check, two empty memo files would pass as equal.
  EXPECT_FALSE(new_memo.empty());
  EXPECT_EQ(new_memo, fresh.ReadFile("core.dbt"));
}

// A table that cannot be created stops GENERATE when the user quits; the
// tables created before it stay, empty, and the later ones are not made.
TEST(Generate, QuitAtAFailedCreateKeepsTheTablesMadeBefore) {
  testutil::StageContext run;
  // The match is on a part of the path. "csau.dbf" does not contain "cs.dbf", so the fault hits
  // only the fifth table of kTables.
  run.fs().Inject({.op = core::FaultOp::kCreate, .path_contains = "cs.dbf"});
  run.report().Reset("Q");
  core::Status status = run.RunImportThrough(&CreateEmptyTables);
  ASSERT_TRUE(status.is_quit());
  EXPECT_EQ(status.error().subcode, 1004);
  // Stops the test before routines()[0] is read from an empty list.
  ASSERT_FALSE(status.routines().empty());
  EXPECT_STREQ(status.routines()[0].routine, "GENERATE");
  EXPECT_EQ(status.routines()[0].line, 6);
  // This loop and the next together name all eight tables, split at the one that failed: the four
  // before it exist, while cs itself and the three after it do not.
  for (const char* made : {"data.dbf", "au.dbf", "af.dbf", "em.dbf"}) {
    EXPECT_TRUE(run.fs().IsPlainFile(made)) << made;
  }
  for (const char* not_made : {"cs.dbf", "cr.dbf", "core.dbf", "csau.dbf"}) {
    EXPECT_FALSE(run.fs().IsPlainFile(not_made)) << not_made;
  }
}

}  // namespace
}  // namespace wos
