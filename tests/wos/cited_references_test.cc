#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil/stage_context.h"
#include "testutil/table_fields.h"
#include "text/number.h"
#include "text/text.h"
#include "wos/steps.h"

namespace wos {
namespace {

using testutil::Padded;
using testutil::Row;
using testutil::Values;

using tablestore::FieldSpec;

const std::vector<FieldSpec> kDataFields = testutil::Fields(tables::kData);
const std::vector<FieldSpec> kCoreFields =
    testutil::Fields(tables::kCore, {"nr"});
const std::vector<FieldSpec> kCrFields = testutil::Fields(tables::kCited);

Row Line(const std::string& tag, const std::string& text) {
  return {text, tag};
}

// nr, cr, rau, rpy, journalcr, doi of every row, trailing blanks removed.
std::vector<std::vector<std::string>> CrRows(testutil::StageContext& step) {
  auto rows = step.ReadTable(
      "cr", {"nr", "cr", "rau", "rpy", "journalcr", "doi"}, Values::kStored);
  for (auto& row : rows) {
    for (auto& value : row) value = std::string(text::Ltrim(text::Trim(value)));
  }
  return rows;
}

TEST(CitedReferences, DerivesTextSourceAuthorYearAndDoiFromEachLine) {
  struct Case {
    std::string line;
    std::string cr;
    std::string rau;
    std::string rpy;  // "" when left blank
    std::string journal;
    std::string doi;
  };
  const std::string long_source(100, 'A');
  const std::string long_reference = "Smith J, 2001, " + long_source;
  const std::string late_comma = std::string(95, 'X') + ", 2001";
  const std::vector<Case> cases = {
      {"Smith J, 2001, NATURE, V410, P100, DOI 10.1/xyz",
       "Smith J, 2001, NATURE, V410, P100", "Smith J", "2001", "NATURE",
       "DOI 10.1/xyz"},
      // A reference that starts with a year: the source is its second
      // element.
      {"2001, NATURE, V410, P100", "2001, NATURE, V410, P100", "2001", "",
       "NATURE", ""},
      {"1999, SCIENCE", "1999, SCIENCE", "1999", "", "SCIENCE", ""},
      {"Lee K, 1999, P IEEE 1999, V1, P2", "Lee K, 1999, P IEEE 1999, V1, P2",
       "Lee K", "1999", "P IEEE", ""},
      {"Doe J, 1998, 5123456", "Doe J, 1998, 5123456", "Doe J", "1998",
       "PATENT", ""},
      {"Smith J, 19xx, UNPUBL", "Smith J, 19xx, UNPUBL", "Smith J", "19",
       "UNPUBL", ""},
      // Without the blank after the comma the year loses its first digit.
      {"Smith J,2001", "Smith J,2001", "Smith J", "1", "", ""},
      {"Smith J, 2001", "Smith J, 2001", "Smith J", "2001", "", ""},
      {"ANONYMOUS", "ANONYMOUS", "", "", "", ""},
      {"Roe P, 2003, J   BIOL, V5", "Roe P, 2003, J   BIOL, V5", "Roe P",
       "2003", "J", ""},
      {long_reference, long_reference.substr(0, 90), "Smith J", "2001",
       long_source.substr(0, 40), ""},
      // Author and year come from the stored, cut text.
      {late_comma, late_comma.substr(0, 90), "", "", "", ""},
  };
  testutil::StageContext step;
  std::vector<Row> data = {Line("PT ", "J")};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    data.push_back(Line(i == 0 ? "CR " : "   ", cases[i].line));
  }
  step.MakeTable("data", kDataFields, data);
  step.MakeTable("core", kCoreFields, {{std::string("n1")}});
  step.MakeTable("cr", kCrFields, {});

  ASSERT_TRUE(BuildCitedReferences(step.ctx()).ok());

  const auto rows = CrRows(step);
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].line);
    EXPECT_EQ(rows[i], (std::vector<std::string>{
                           "n1", cases[i].cr, cases[i].rau, cases[i].rpy,
                           cases[i].journal, cases[i].doi}));
  }
}

// Issue 6: a stray byte in front of the first "PT" must not shift the
// references onto the key of the record before; nor may a join swallow the
// "PT " line of the next record.
TEST(CitedReferences, FollowsRecordsJoinsPiecesAndDropsEmptyReferences) {
  testutil::StageContext step;
  step.MakeTable("data", kDataFields,
                 {
                     Line("FN ", "Export"),
                     Line("\x01PT", " J"),
                     Line("CR ", "Smith J, 2001, NATURE, V1, P1"),
                     // The DOI identifier carried over to the next line.
                     Line("   ", "Doe A, 1999, SCIENCE, V2, P2, DOI"),
                     Line("   ", "10.1/abc"),
                     Line("   ", ", DOI 10.9/only"),
                     Line("PT ", "J"),
                     Line("TI ", "Not a reference, 2001, X"),
                     // A line cut by normalisation: the pieces join with no
                     // gap, the blank that led the second piece is lost.
                     Line("CR ", "Long A, 2005, JOURNAL OF |||"),
                     Line("   ", " THINGS, V3, P4"),
                     // Nothing to carry over: the next record starts here.
                     Line("   ", "Edge E, 2002, NATURE, DOI"),
                     Line("PT ", "J"),
                     Line("CR ", "Last B, 2010, CELL"),
                 });
  step.MakeTable(
      "core", kCoreFields,
      {{std::string("n1")}, {std::string("n2")}, {std::string("n3")}});
  step.MakeTable("cr", kCrFields,
                 {{std::string("n9"), std::string("Stale, 1990, OLD")}});

  ASSERT_TRUE(BuildCitedReferences(step.ctx()).ok());

  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(
      CrRows(step),
      (Rows{{"n1", "Smith J, 2001, NATURE, V1, P1", "Smith J", "2001", "NATURE",
             ""},
            {"n1", "Doe A, 1999, SCIENCE, V2, P2", "Doe A", "1999", "SCIENCE",
             "DOI 10.1/abc"},
            {"n2", "Long A, 2005, JOURNAL OF THINGS, V3, P4", "Long A", "2005",
             "JOURNAL OF THINGS", ""},
            {"n2", "Edge E, 2002, NATURE", "Edge E", "2002", "NATURE", "DOI"},
            {"n3", "Last B, 2010, CELL", "Last B", "2010", "CELL", ""}}));
}

TEST(CitedReferences, NoRecordLeavesTheTableEmpty) {
  testutil::StageContext step;
  step.MakeTable("data", kDataFields,
                 {Line("FN ", "Export"), Line("CR ", "Smith J, 2001, X")});
  step.MakeTable("core", kCoreFields, {});
  step.MakeTable("cr", kCrFields,
                 {{std::string("n9"), std::string("Stale, 1990, OLD")}});

  ASSERT_TRUE(BuildCitedReferences(step.ctx()).ok());

  EXPECT_TRUE(CrRows(step).empty());
}

}  // namespace
}  // namespace wos
