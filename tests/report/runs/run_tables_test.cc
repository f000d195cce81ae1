#include "report/runs/run_tables.h"

#include <gtest/gtest.h>

#include "core/date.h"
#include "report/base/report_errors.h"
#include "report/run_fixture.h"
#include "testutil/table_fields.h"

namespace report {
namespace {

class RunTablesTest : public ::testing::Test {
 protected:
  core::Status Read(Corpus* corpus) { return ReadRun(*fs_, "runs/a", corpus); }
  std::string Problem() {
    Corpus corpus;
    core::Status status = Read(&corpus);
    return status.ok() ? "" : errors::Describe(status.error());
  }

  std::unique_ptr<core::FileSystem> fs_ = core::NewMemoryFileSystem();
};

std::vector<std::string> Names(const NameTable& names,
                               const std::vector<std::uint32_t>& ids) {
  std::vector<std::string> out;
  for (std::uint32_t id : ids) out.push_back(names.name(id));
  return out;
}

TEST_F(RunTablesTest, ReadsAddressesRecordByRecord) {
  MakeRunTables(*fs_, 4,
                {{"n1", 1, "UnivA", "France"},
                 {"n1", 2, "UnivB", "Spain"},
                 {"n2", 1, "UnivA", "France"},
                 {"n2", 999, "Excluded", "Peru"},
                 {"n3", 1, "Gone", "Chile", /*deleted=*/true},
                 {"n3", 2, "UnivC", "Italy"},
                 {"n3", 3, "UnivA", "France"}});
  Corpus c;
  ASSERT_TRUE(Read(&c).ok()) << Problem();
  ASSERT_EQ(c.runs.size(), 1u);
  EXPECT_EQ(c.runs[0].records, 4);
  EXPECT_EQ(c.runs[0].records_with_addresses, 3);
  EXPECT_EQ(c.runs[0].addresses, 5);
  EXPECT_EQ(c.record_ends, (std::vector<std::size_t>{2, 3, 5}));
  EXPECT_EQ(c.record_year, (std::vector<std::int32_t>{2001, 2002, 2003}));
  EXPECT_EQ(c.core_year,
            (std::vector<std::int32_t>{2001, 2002, 2003, kNoYear}));
  EXPECT_EQ(
      Names(c.institutions, c.address_institution),
      (std::vector<std::string>{"UnivA", "UnivB", "UnivA", "UnivC", "UnivA"}));
  EXPECT_EQ(Names(c.countries, c.address_country),
            (std::vector<std::string>{"France", "Spain", "France", "Italy",
                                      "France"}));
}

// The city and postal code of each address; a place that other addresses
// show to be a region (after a city with a postal code) gives way to the
// field before it, unless it is as often a city with a code itself.
TEST_F(RunTablesTest, CitiesOnceTheRunsShowTheirRegions) {
  MakeRunTables(
      *fs_, 2,
      {{"n1",
        1,
        "FedUnivSergipe",
        "Brazil",
        false,
        {},
        "Fed Univ Sergipe, BR-49100000 Sao Cristovao, Sergipe, Brazil"},
       {"n1",
        2,
        "InstY",
        "Brazil",
        false,
        {},
        "Inst Y, Lab, Aracaju, Sergipe, Brazil"},
       {"n2",
        1,
        "UnivSaoPaulo",
        "Brazil",
        false,
        {},
        "Univ Sao Paulo, BR-05508 Sao Paulo, Sao Paulo, Brazil"},
       {"n2",
        2,
        "InstZ",
        "Brazil",
        false,
        {},
        "Inst Z, Lab, Campinas, Sao Paulo, Brazil"}});
  Corpus c;
  ASSERT_TRUE(Read(&c).ok()) << Problem();
  EXPECT_EQ(Names(c.cities, c.address_city),
            (std::vector<std::string>{"SAO CRISTOVAO", "SERGIPE", "SAO PAULO",
                                      "SAO PAULO"}));
  SettleCities(&c);
  EXPECT_EQ(Names(c.cities, c.address_city),
            (std::vector<std::string>{"SAO CRISTOVAO", "ARACAJU", "SAO PAULO",
                                      "SAO PAULO"}));
  EXPECT_EQ(c.regions, (std::vector<std::string>{"SERGIPE"}));
  EXPECT_EQ(Names(c.postal_codes, c.address_postal_code),
            (std::vector<std::string>{"49100000", "", "05508", ""}));
}

// The C3 line of each record with addresses, found through its record
// number; a run without data.dbf knows none.
TEST_F(RunTablesTest, ReadsTheC3OrganisationsOfEachRecord) {
  MakeRunTables(*fs_, 3,
                {{"n1", 1, "UnivA", "France"},
                 {"n3", 1, "UnivB", "Spain"},
                 {"n3", 2, "UnivA", "France"}});
  Corpus without;
  ASSERT_TRUE(Read(&without).ok()) << Problem();
  EXPECT_EQ(without.record_c3_ends, (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(without.runs[0].records_with_c3, 0);
  MakeDataTable(
      *fs_, {"FN Clarivate", "PT J", "C3 Univ A; CNRS", "ER", "PT J",
             "C3 Univ Z", "PT J", "AU X", "C3 Univ B; Univ", "    A; CNRS"});
  Corpus c;
  ASSERT_TRUE(Read(&c).ok()) << Problem();
  EXPECT_EQ(c.runs[0].records_with_c3, 3);  // n2 has no address
  EXPECT_EQ(c.record_c3_ends, (std::vector<std::size_t>{2, 5}));
  EXPECT_EQ(
      Names(c.c3_orgs, c.record_c3),
      (std::vector<std::string>{"Univ A", "CNRS", "Univ B", "Univ A", "CNRS"}));
}

TEST_F(RunTablesTest, RunsReadOneAfterTheOtherStayApart) {
  MakeRunTables(*fs_, 1, {{"n1", 1, "UnivA", "France"}});
  Corpus c;
  ASSERT_TRUE(Read(&c).ok());
  ASSERT_TRUE(Read(&c).ok());  // the same key n1 again: another record
  EXPECT_EQ(c.runs.size(), 2u);
  EXPECT_EQ(c.record_ends, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(c.institutions.size(), 1u);
}

TEST_F(RunTablesTest, ReadsRawFormsAndTheAuthorsOfEachAddress) {
  MakeRunTables(*fs_, 3,
                {{"n1",
                  1,
                  "UnivA",
                  "France",
                  false,
                  {"Smith, J. A.", "Doe, Jo"},
                  "univ  a"},
                 {"n1", 2, "UnivB", "Spain", false, {"Doe, Jo"}, "Univ B"},
                 {"n1", 999, "Excluded", "Peru", false, {"Roe, Al"}},
                 {"n2", 1, "Gone", "Chile", true, {"Roe, Al"}},
                 {"n2", 2, "UnivA", "France", false, {"SMITH, J A"}, "UNIV A"},
                 {"n3", 1, "NoComma", "Chile"}});
  Corpus c;
  ASSERT_TRUE(Read(&c).ok()) << Problem();
  EXPECT_EQ(
      Names(c.raw_forms, c.address_raw),
      (std::vector<std::string>{"UNIV A", "UNIV B", "UNIV A", "NOCOMMA"}));
  // Links to addresses that are not in cs1 (999, deleted) are passed over;
  // names are folded ("Smith, J. A." = "SMITH, J A") and shown as first
  // read.
  std::vector<std::pair<std::uint32_t, std::string>> links;
  for (const AuthorLink& l : c.author_links) {
    links.emplace_back(l.address, c.authors.name(l.author));
  }
  EXPECT_EQ(links, (std::vector<std::pair<std::uint32_t, std::string>>{
                       {0, "SMITH, J A"},
                       {0, "DOE, JO"},
                       {1, "DOE, JO"},
                       {2, "SMITH, J A"}}));
  EXPECT_EQ(c.author_shown,
            (std::vector<std::string>{"Smith, J. A.", "Doe, Jo"}));
}

TEST_F(RunTablesTest, NamesTheFileAndTheProblem) {
  MakeRunTables(*fs_, 2,
                {{"n1", 1, "UnivA", "France"}, {"n2", 1, "UnivB", "Spain"}});
  const std::string cs1 = ReadAll(*fs_, "cs1.dbf");
  ASSERT_EQ(fs_->Remove("cs1.dbf"), 0);
  EXPECT_EQ(Problem(), "runs/a/cs1.dbf: missing");

  // One row fewer than cs: it ends early.
  std::string cut = cs1;
  cut[4] = 1;  // record count
  cut.resize(cut.size() - 350);
  WriteAll(*fs_, "cs1.dbf", cut);
  EXPECT_EQ(Problem(),
            "runs/a/cs1.dbf: does not match cs.dbf: it ends before row 2 of "
            "cs.dbf");

  // A record lost at the end of the file, the header unchanged.
  WriteAll(*fs_, "cs1.dbf", cs1.substr(0, cs1.size() - 100));
  EXPECT_EQ(Problem(),
            "runs/a/cs1.dbf: damaged: the header counts 2 records, the file "
            "holds 1");

  // Another table in its place.
  WriteAll(*fs_, "cs1.dbf", ReadAll(*fs_, "core.dbf"));
  EXPECT_EQ(Problem(), "runs/a/cs1.dbf: damaged: it has no field csnr");
}

TEST_F(RunTablesTest, AFieldOfTheWrongTypeIsDamage) {
  MakeRunTables(*fs_, 1, {{"n1", 1, "UnivA", "France"}});
  QuitReport report;
  tablestore::Workspace db(*fs_, report);
  std::vector<tablestore::FieldSpec> fields =
      testutil::Fields(wos::tables::kAddress);
  fields[1].type = "c";  // csnr
  ASSERT_TRUE(db.Create("cs", fields).ok());
  ASSERT_TRUE(db.CloseAll().ok());
  EXPECT_EQ(Problem(), "runs/a/cs.dbf: damaged: field csnr is not numeric");
}

// Every length of a cut cs1.dbf and every single byte changed in its first
// records: a clean error or a result, never a crash or a read past the end.
TEST_F(RunTablesTest, CutOrChangedTablesNeverCrash) {
  MakeRunTables(*fs_, 3,
                {{"n1", 1, "UnivA", "France"},
                 {"n1", 2, "UnivB", "Spain"},
                 {"n2", 1, "UnivC", "Italy"}});
  const std::string whole = ReadAll(*fs_, "cs1.dbf");
  // Without its end mark alone the table is whole.
  WriteAll(*fs_, "cs1.dbf", whole.substr(0, whole.size() - 1));
  Corpus full;
  EXPECT_TRUE(Read(&full).ok());
  for (std::size_t length = 0; length + 1 < whole.size(); ++length) {
    WriteAll(*fs_, "cs1.dbf", whole.substr(0, length));
    Corpus c;
    core::Status status = Read(&c);
    ASSERT_FALSE(status.ok()) << length;
    EXPECT_EQ(status.error().file_name, "runs/a/cs1.dbf") << length;
  }
  for (std::size_t at = 0; at < 400 && at < whole.size(); ++at) {
    for (unsigned char value : {0x00, 0x0D, 0x1A, 0x2A, 0x39, 0xFF}) {
      std::string changed = whole;
      changed[at] = static_cast<char>(value);
      WriteAll(*fs_, "cs1.dbf", changed);
      Corpus c;
      (void)Read(&c);
    }
  }
}

TEST_F(RunTablesTest, NothingIsWrittenToTheRun) {
  MakeRunTables(*fs_, 1, {{"n1", 1, "UnivA", "France"}});
  const std::string before = ReadAll(*fs_, "cs.dbf");
  core::FixTodayForTesting({2031, 1, 2});  // a header write would show it
  Corpus c;
  ASSERT_TRUE(Read(&c).ok());
  EXPECT_EQ(ReadAll(*fs_, "cs.dbf"), before);
}

// The network files tell a finished run: missing (a run stopped or failed
// before its end erases them), cut short or not matching the vocabulary,
// the run is refused with what is wrong and what to do.
TEST_F(RunTablesTest, RefusesARunWhoseNetworkStageDidNotFinish) {
  MakeRunTables(*fs_, 2,
                {{"n1", 1, "UnivA", "France"}, {"n2", 1, "UnivB", "Spain"}});
  const std::string whole = ReadAll(*fs_, "fmtrx.net");
  ASSERT_EQ(whole, "*Vertices   2\r\n1 \"UnivA\"\r\n2 \"UnivB\"\r\n*Edges\r\n");
  const std::string again = "run affilnet here again";
  struct Case {
    const char* file;
    std::string bytes;  // "-": removed
    std::string problem;
  };
  const Case cases[] = {
      {"fmtrx.net", "-",
       "runs/a/fmtrx.net: missing: the network stage of this run did not "
       "finish (it was stopped or failed); " +
           again},
      {"mtrx.net", "-",
       "runs/a/mtrx.net: missing: the network stage of this run did not "
       "finish (it was stopped or failed); " +
           again},
      {"fmtrx.net", "",
       "runs/a/fmtrx.net: does not match words.dbf: it does not begin with "
       "'*Vertices   2' (the network stage did not finish on these tables); " +
           again},
      {"fmtrx.net", whole.substr(0, whole.size() - 1),
       "runs/a/fmtrx.net: cut short or damaged: it has 3 of the 4 lines that "
       "words.dbf and edgelist.dbf give (the network stage did not finish "
       "writing it); " +
           again},
      {"mtrx.net", whole.substr(0, 30),
       "runs/a/mtrx.net: cut short or damaged: it has 2 of the 4 lines that "
       "words.dbf and edgelist.dbf give (the network stage did not finish "
       "writing it); " +
           again},
      {"mtrx.net", "*Vertices   1\r\n1 \"UnivA\"\r\n*Edges\r\n",
       "runs/a/mtrx.net: does not match words.dbf: it does not begin with "
       "'*Vertices   2' (the network stage did not finish on these tables); " +
           again},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    if (c.bytes == "-") {
      ASSERT_EQ(fs_->Remove(c.file), 0);
    } else {
      WriteAll(*fs_, c.file, c.bytes);
    }
    EXPECT_EQ(Problem(), c.problem);
    WriteAll(*fs_, c.file, whole);
    EXPECT_EQ(Problem(), "");
  }
}

// core, csau or af of another run: a key past the records of core, a link
// to an address that cs does not hold, or to an author that af does not.
TEST_F(RunTablesTest, RefusesTablesOfAnotherRun) {
  const std::vector<AddressRow> rows = {
      {"n1", 1, "UnivA", "France", false, {"Smith, J"}},
      {"n2", 1, "UnivB", "Spain", false, {"Doe, A", "Roe, B"}},
      {"n2", 999, "Excluded", "Peru", false, {"Doe, A"}},
      {"n3", 1, "Gone", "Chile", true, {"Poe, C"}}};
  MakeRunTables(*fs_, 3, rows);
  ASSERT_EQ(Problem(), "");
  // core of a smaller run.
  std::unique_ptr<core::FileSystem> other = core::NewMemoryFileSystem();
  MakeRunTables(*other, 2, {{"n1", 1, "UnivA", "France"}});
  const std::string core = ReadAll(*fs_, "core.dbf");
  WriteAll(*fs_, "core.dbf", ReadAll(*other, "core.dbf"));
  EXPECT_EQ(Problem(),
            "runs/a/cs.dbf: does not match core.dbf: its row 4 names record "
            "n3, and core.dbf holds 2 records (the tables come from different "
            "runs)");
  WriteAll(*fs_, "core.dbf", core);

  // csau and af of a run whose second record has another address.
  other = core::NewMemoryFileSystem();
  MakeRunTables(*other, 3,
                {{"n1", 1, "UnivA", "France", false, {"Smith, J"}},
                 {"n2", 2, "UnivB", "Spain", false, {"Doe, A"}}});
  const std::string csau = ReadAll(*fs_, "csau.dbf");
  WriteAll(*fs_, "csau.dbf", ReadAll(*other, "csau.dbf"));
  EXPECT_EQ(Problem(),
            "runs/a/csau.dbf: does not match cs.dbf: its row 2 links address 2 "
            "of record n2, which cs.dbf does not hold (the tables come from "
            "different runs)");
  WriteAll(*fs_, "csau.dbf", csau);
  WriteAll(*fs_, "af.dbf", ReadAll(*other, "af.dbf"));
  EXPECT_EQ(Problem(),
            "runs/a/af.dbf: does not match csau.dbf: it has no author 2 of "
            "the record that row 3 of csau.dbf links (the tables come from "
            "different runs)");
}

}  // namespace
}  // namespace report
