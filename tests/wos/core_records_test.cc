/*
 * Feeds short tagged-line inputs through the import as far as AssembleCoreRecords and compares the
 * rows that end up in the core table. Each test writes its own input into a StageContext, runs the
 * steps and reads the table back as text. The cases cover which lines count, how values are cut to
 * their fields, what a second run leaves behind and when a number is too wide.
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

// The order is the column order of the expected rows in the first test, so both must change
// together. Three names differ from their input tags: pmid comes from PM, nref from NR and doi
// from DI.
const std::vector<std::string> kFields = {
    "nr", "la", "dt",   "sn", "pu", "tc", "bp", "ep",
    "pg", "j9", "py",   "pd", "vl", "is", "ut", "pmid",
    "rp", "de", "nref", "ga", "z9", "u1", "u2", "doi"};

Rows Trim(Rows rows) {
  for (auto& row : rows) {
    for (auto& value : row) value = Trimmed(value);
  }
  return rows;
}

TEST(CoreRecords, OneRowPerRecordWithTheSingleLineFields) {
  testutil::StageContext run;
  // Five bytes plus 95 make 100, ten more than doi keeps, so the third row shows the cut to 90.
  std::string long_doi = "10.1/" + std::string(95, 'd');
  run.WriteData2({
      "FN Thomson Reuters Web of Science",
      "PY 1900",  // header line: never read
      "PT J",
      "AU Smith, J",
      "LA English",
      "DT Article",
      "SN 1234-5678",
      "PU ELSEVIER SCIENCE BV",
      "TC 12",
      "BP 100",
      "EP 110",
      "PG 11",
      "J9 J TEST",
      "PY 1999",
      "PY 2001",  // a repeated tag: the later line wins
      "PD JAN",
      "VL 42",
      "IS 3",
      "UT WOS:000123456700001",
      "PM 12345678",
      "RP Smith, J (reprint author), Univ X, |||",
      "   Dept Y, London, England.",  // continuation lines are not read
      "DE alpha; beta",
      "   gamma",
      "NR  45 ",
      "GA ABCDEFGHIJKLMN",
      "Z9 13",
      "U1 5",
      "U2 77",
      "DI 10.1000/xyz",
      "ER",
      "PT J",  // two "PT " lines in a row: a row of blanks and zeros
      "PT J",
      "TC 12 cited",
      "Z9 none",
      "DE one|||",
      "   two",
      "DI " + long_doi,
      "ER",
      "",
      "EF",
      "PT J",  // the very last line: no row
  });
  ASSERT_TRUE(run.RunImportThrough(&AssembleCoreRecords).ok());
  EXPECT_TRUE(run.report().asked().empty());
  EXPECT_TRUE(run.AllClosed());

  // The 14 letters of GA are cut to 10, RP loses its ||| while DE keeps it, and "TC 12 cited"
  // gives 12 where "Z9 none" gives 0. Numeric fields without a line hold 0, not blank.
  Rows expected = {
      {"n1",
       "English",
       "Article",
       "1234-5678",
       "ELSEVIER SCIENCE BV",
       "12",
       "100",
       "110",
       "11",
       "J TEST",
       "2001",
       "JAN",
       "42",
       "3",
       "WOS:000123456700001",
       "12345678",
       "Smith, J (reprint author), Univ X,",
       "alpha; beta",
       "45",
       "ABCDEFGHIJ",
       "13",
       "5",
       "77",
       "10.1000/xyz"},
      {"n2", "", "", "", "", "0", "",  "", "",  "",  "",  "",
       "",   "", "", "", "", "",  "0", "", "0", "0", "0", ""},
      {"n3", "",       "",  "", "",  "12", "",  "",
       "",   "",       "",  "", "",  "",   "",  "",
       "",   "one|||", "0", "", "0", "0",  "0", long_doi.substr(0, 90)},
  };
  EXPECT_EQ(Trim(run.ReadTable("core", kFields)), expected);
}

TEST(CoreRecords, NoRecordLineLeavesCoreEmptyAndARerunReplacesRows) {
  testutil::StageContext run;
  run.WriteData2({"PT J", "PY 2001", "ER", "PT J", "ER"});
  ASSERT_TRUE(run.RunImportThrough(&AssembleCoreRecords).ok());
  ASSERT_EQ(run.ReadTable("core", {"nr"}).size(), 2u);

  // TC and ER stand before any PT line here, so they open no record. Both steps run on the same
  // directory as before, and the two old rows must be gone afterwards.
  run.WriteData2({"FN header", "VR 1.0", "TC 5", "ER"});
  ASSERT_TRUE(LoadTaggedLines(run.ctx()).ok());
  ASSERT_TRUE(AssembleCoreRecords(run.ctx()).ok());
  EXPECT_TRUE(run.ReadTable("core", {"nr"}).empty());
}

// A number wider than its numeric field is the table store's data-width
// failure; a number that just fits is stored.
TEST(CoreRecords, NumberTooWideForItsFieldRaisesTheDataWidthReport) {
  struct Case {
    const char* line;
    bool fits;
  };
  // TC, Z9, U1 and U2 hold six digits and NR five, so 999999 and 99999 are the largest values that
  // fit.
  Case cases[] = {
      {"TC 999999", true},   {"TC 1000000", false}, {"Z9 1000000", false},
      {"U1 1000000", false}, {"U2 1000000", false}, {"NR 99999", true},
      {"NR 100000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    testutil::StageContext run;
    run.WriteData2({"PT J", c.line, "ER"});
    // Q answers the report with a quit. Where the number fits, nothing is asked and the answer
    // goes unused.
    run.report().Reset("Q");
    core::Status status = run.RunImportThrough(&AssembleCoreRecords);
    if (c.fits) {
      EXPECT_TRUE(status.ok());
      EXPECT_TRUE(run.report().asked().empty());
    } else {
      EXPECT_TRUE(status.is_quit());
      ASSERT_EQ(run.report().asked().size(), 1u);
      EXPECT_NE(
          run.report().Messages()[0].find("DBFNTX/1021  Data width error"),
          std::string::npos)
          << run.report().Messages()[0];
    }
  }
}

}  // namespace
}  // namespace wos
