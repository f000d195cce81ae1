/*
 * Runs BuildCategoryProfile on small wc, core and au tables and checks what it leaves behind: the
 * counts per category in wc10.vec and the wc10 table, and one line per record in batch.txt. The
 * counts come from wc, the batch lines from core and au, so a test of one side can leave the
 * tables of the other empty. All three tables must still exist, as the last test shows by leaving
 * out wc. Expected vectors are built from the same name list that the category checks use, in its
 * order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testutil/stage_context.h"
#include "testutil/table_fields.h"
#include "text/text.h"
#include "wos/category_names.h"
#include "wos/steps.h"

namespace wos {
namespace {

using testutil::Padded;
using testutil::Row;
using testutil::Values;

using tablestore::FieldSpec;
using Rows = std::vector<std::vector<std::string>>;

const std::vector<FieldSpec> kAuFields = testutil::Fields(tables::kAuthor);
// wc as the keyword step makes it from the structure of au.
const std::vector<FieldSpec> kWcFields = [] {
  // The renaming goes by position and relies on the author table holding key, name and number in
  // that order.
  std::vector<FieldSpec> fields = kAuFields;
  fields[1].name = "wc";
  fields[1].width = kCategoryWidth;
  fields[2].name = "wcnr";
  return fields;
}();
const std::vector<FieldSpec> kCoreFields =
    testutil::Fields(tables::kCore, {"nr", "so", "j9", "py", "vl", "bp"});

int Index(std::string_view name) {
  for (std::size_t k = 0; k < wos::kCategoryNames.size(); ++k) {
    if (wos::kCategoryNames[k] == name) return static_cast<int>(k);
  }
  // A wrong name fails the test without stopping it; the 0 returned keeps the caller's subscript
  // in range.
  ADD_FAILURE() << "no category " << name;
  return 0;
}

// wc10.vec for the given counts by category name, all others 0.
std::string Vector(const std::map<std::string, int>& counts) {
  std::string vec = "\r\n*Vertices 224";
  for (std::string_view name : wos::kCategoryNames) {
    // Only names from the list are looked up, so a misspelt key in counts is dropped silently and
    // its category is expected as 0.
    auto it = counts.find(std::string(name));
    vec += "\r\n" + std::to_string(it == counts.end() ? 0 : it->second);
  }
  return vec + "\r\n\x1A";
}

// Case is ignored, and "NOT A CATEGORY" begins no name, so only seven of the eight entries are
// counted. ACOUSTICS reaches 2 through its own entry and the empty one.
TEST(CategoryProfile, CountsEachEntryForTheFirstNameItBegins) {
  testutil::StageContext step;
  step.MakeTable("wc", kWcFields,
                 {
                     {std::string("n1"), std::string("PSYCHOLOGY")},
                     {std::string("n1"), std::string("Psychology, Applied")},
                     {std::string("n1"), std::string("HISTORY")},
                     {std::string("n2"), std::string("Acoustics")},
                     {std::string("n2"), std::string("PSYCHOLOGY")},
                     // Begins a name: counts for the first that it begins.
                     {std::string("n2"), std::string("COMPUTER SCIENCE")},
                     {std::string("n3"), std::string("NOT A CATEGORY")},
                     // Empty: counts for the first name in byte order.
                     {std::string("n3"), std::string("")},
                 });
  step.MakeTable("core", kCoreFields, {});
  step.MakeTable("au", kAuFields, {});

  ASSERT_TRUE(BuildCategoryProfile(step.ctx()).ok());

  const std::map<std::string, int> counts = {
      {"ACOUSTICS", 2},
      {"PSYCHOLOGY", 2},
      {"PSYCHOLOGY, APPLIED", 1},
      {"HISTORY", 1},
      {"COMPUTER SCIENCE, ARTIFICIAL INTELLIGENCE", 1}};
  EXPECT_EQ(step.ReadFile("wc10.vec"), Vector(counts));

  // Stored values keep their padding, which is why names are compared at width 60 and counts at
  // width 6.
  Rows rows = step.ReadTable("wc10", {"sc", "number"}, Values::kStored);
  // Must stop the test on a mismatch, since the checks below index rows by category position.
  ASSERT_EQ(rows.size(), 224u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(wos::kCategoryNames[k]);
    EXPECT_EQ(rows[k][0], Padded(std::string(wos::kCategoryNames[k]), 60));
  }
  // A category without entries keeps a blank count.
  EXPECT_EQ(rows[Index("PSYCHOLOGY")][1], "     2");
  // The entry "HISTORY" also begins this name, but it has already gone to the category HISTORY.
  EXPECT_EQ(rows[Index("HISTORY & PHILOSOPHY OF SCIENCE")][1], "      ");
  EXPECT_TRUE(step.Exists("sc.ntx"));
}

TEST(CategoryProfile, ListsEveryRecordInTheBatchFile) {
  testutil::StageContext step;
  step.MakeTable("wc", kWcFields, {});
  step.MakeTable("core", kCoreFields,
                 {
                     {std::string("n1"), std::string("Journal of Examples"),
                      std::string("J EXAMPLE"), std::string("2010"),
                      std::string("4"), std::string("123")},
                     // A title with "&" is listed by its abbreviation.
                     {std::string("n2"), std::string("Arts & Crafts"),
                      std::string("ARTS CRAFTS"), std::string("2011"),
                      std::string(""), std::string("")},
                     {std::string("n10"), std::string("Lone"), std::string(""),
                      std::string("1999"), std::string("1"), std::string("2")},
                 });
  // The key n1 is a prefix of n10, and the n10 row comes first, so a lookup by prefix alone would
  // give record n1 the author "Ten, T". The second author of n1 must not appear either.
  step.MakeTable(
      "au", kAuFields,
      {{std::string("n10"), std::string("Ten, T"), std::string("1")},
       {std::string("n1"), std::string("Abc, D"), std::string("1")},
       {std::string("n1"), std::string("Second, S"), std::string("2")}});

  ASSERT_TRUE(BuildCategoryProfile(step.ctx()).ok());

  // The fields are title, year, volume, page, first author and key, each closed by a bar. Record
  // n2 has no volume, page or author, which leaves four bars in a row after 2011. Title and author
  // are in lower case, and the author loses its comma.
  EXPECT_EQ(step.ReadFile("batch.txt"),
            "\r\njournal of examples|2010|4|123|abc d|n1|"
            "\r\narts crafts|2011||||n2|"
            "\r\nlone|1999|1|2|ten t|n10|\x1A");
  // An empty wc still gives a complete vector, one zero per category.
  EXPECT_EQ(step.ReadFile("wc10.vec"), Vector({}));
  EXPECT_TRUE(step.Exists("nr.ntx"));
}

TEST(CategoryProfile, NoRecordsGiveZeroVectorAndOnlyTheEndMark) {
  testutil::StageContext step;
  step.MakeTable("wc", kWcFields, {});
  step.MakeTable("core", kCoreFields, {});
  step.MakeTable("au", kAuFields, {});
  step.WriteFile("batch.txt", "from an earlier run");

  ASSERT_TRUE(BuildCategoryProfile(step.ctx()).ok());

  const std::string vec = step.ReadFile("wc10.vec");
  EXPECT_EQ(vec, Vector({}));
  // No line end comes before the mark, because each record would bring its own in front.
  EXPECT_EQ(step.ReadFile("batch.txt"), "\x1A");
}

// With no wc table the step cannot open its input. It must return a quit status after asking
// exactly once, and the report must name the routine and line where the failure arose.
TEST(CategoryProfile, ReportsFailuresFromWithinSc09) {
  testutil::StageContext step;
  step.MakeTable("core", kCoreFields, {});
  step.MakeTable("au", kAuFields, {});

  const core::Status status = BuildCategoryProfile(step.ctx());

  ASSERT_TRUE(status.is_quit());
  ASSERT_EQ(step.report().asked().size(), 1u);
  EXPECT_EQ(step.report().Messages()[0],
            "Error DBFNTX/1001  Open error: wc.dbf");
  // Guards the calls to front() below, which need at least one entry.
  ASSERT_FALSE(step.report().routines(0).empty());
  EXPECT_STREQ(step.report().routines(0).front().routine, "SC09");
  EXPECT_EQ(step.report().routines(0).front().line, 4);
}

}  // namespace
}  // namespace wos
