/*
 * Checks the step that counts category entries and lists the records for a batch lookup. Each test
 * fills the tables wc, core and au, runs BuildCategoryProfile once and compares what it leaves
 * behind. Entries in wc become counts in the table wc10 and the file wc10.vec, both in the order
 * of kCategoryNames. Records in core, joined with their first author from au, become the lines of
 * batch.txt.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "import/category_names.h"
#include "import/step_context.h"
#include "import/steps.h"
#include "text/text.h"

namespace import_test {
namespace {

using tablestore::FieldSpec;
using Rows = std::vector<std::vector<std::string>>;

// Each field is given as name, type, width and decimals. The widths matter to the tests, since
// character fields read back padded to full width.
const std::vector<FieldSpec> kAuFields = {
    {"nr", "c", 8, 0}, {"au", "c", 80, 0}, {"aunr", "n", 4, 0}};
const std::vector<FieldSpec> kWcFields = {
    {"nr", "c", 8, 0}, {"wc", "c", 60, 0}, {"wcnr", "n", 4, 0}};
const std::vector<FieldSpec> kCoreFields = {
    {"nr", "c", 8, 0},  {"so", "c", 154, 0}, {"j9", "c", 40, 0},
    {"py", "c", 10, 0}, {"vl", "c", 10, 0},  {"bp", "c", 10, 0}};

// An unknown name fails the test but still returns 0, so that the caller's row index stays in
// range.
int Index(std::string_view name) {
  for (std::size_t k = 0; k < import::kCategoryNames.size(); ++k) {
    if (import::kCategoryNames[k] == name) return static_cast<int>(k);
  }
  ADD_FAILURE() << "no category " << name;
  return 0;
}

// wc10.vec for the given counts by category name, all others 0.
std::string Vector(const std::map<std::string, int>& counts) {
  // Every line begins with CR LF instead of ending with it, so the file opens with an empty line;
  // the last CR LF comes just before the end byte 0x1A.
  std::string vec = "\r\n*Vertices 224";
  for (std::string_view name : import::kCategoryNames) {
    // Keys in counts must be spelt exactly as in kCategoryNames, because the loop looks up only
    // those names and a key outside the list adds nothing.
    auto it = counts.find(std::string(name));
    vec += "\r\n" + std::to_string(it == counts.end() ? 0 : it->second);
  }
  return vec + "\r\n\x1A";
}

TEST(CategoryProfile, CountsEachEntryForTheFirstNameItBegins) {
  StepContext step;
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

  ASSERT_TRUE(import::BuildCategoryProfile(step.ctx()).ok());

  // Seven of the eight entries count, as "NOT A CATEGORY" begins no name. Case is ignored, and the
  // entry has to begin the name, not the other way round: "Psychology, Applied" does not count for
  // PSYCHOLOGY. ACOUSTICS gets its second count from the empty entry.
  const std::map<std::string, int> counts = {
      {"ACOUSTICS", 2},
      {"PSYCHOLOGY", 2},
      {"PSYCHOLOGY, APPLIED", 1},
      {"HISTORY", 1},
      {"COMPUTER SCIENCE, ARTIFICIAL INTELLIGENCE", 1}};
  EXPECT_EQ(step.FileBytes("wc10.vec"), Vector(counts));

  Rows rows = step.ReadTable("wc10", {"sc", "number"});
  ASSERT_EQ(rows.size(), 224u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(import::kCategoryNames[k]);
    EXPECT_EQ(rows[k][0], Padded(std::string(import::kCategoryNames[k]), 60));
  }
  // A category without entries keeps a blank count.
  EXPECT_EQ(rows[Index("PSYCHOLOGY")][1], "     2");
  EXPECT_EQ(rows[Index("HISTORY & PHILOSOPHY OF SCIENCE")][1], "      ");
  EXPECT_TRUE(step.Exists("sc.ntx"));
}

TEST(CategoryProfile, ListsEveryRecordInTheBatchFile) {
  StepContext step;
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
  // The authors stand in another order than the records, and n1 is also the beginning of n10, so
  // the right names appear only if authors are found by the whole key. The second author of n1
  // must not be listed.
  step.MakeTable("au", kAuFields,
                 {{std::string("n10"), std::string("Ten, T"), 1.0},
                  {std::string("n1"), std::string("Abc, D"), 1.0},
                  {std::string("n1"), std::string("Second, S"), 2.0}});

  ASSERT_TRUE(import::BuildCategoryProfile(step.ctx()).ok());

  // A line holds title, year, volume, page, first author and key, each followed by a bar. Text is
  // in lower case and the author loses the comma: "Abc, D" becomes "abc d". Missing values keep
  // their bars, so n2, with no volume, page or author, has four bars between 2011 and its key.
  EXPECT_EQ(step.FileBytes("batch.txt"),
            "\r\njournal of examples|2010|4|123|abc d|n1|"
            "\r\narts crafts|2011||||n2|"
            "\r\nlone|1999|1|2|ten t|n10|\x1A");
  EXPECT_EQ(step.FileBytes("wc10.vec"), Vector({}));
  EXPECT_TRUE(step.Exists("nr.ntx"));
}

TEST(CategoryProfile, NoRecordsGiveZeroVectorAndOnlyTheEndMark) {
  StepContext step;
  step.MakeTable("wc", kWcFields, {});
  step.MakeTable("core", kCoreFields, {});
  step.MakeTable("au", kAuFields, {});
  step.WriteFile("batch.txt", "from an earlier run");

  ASSERT_TRUE(import::BuildCategoryProfile(step.ctx()).ok());

  const std::string vec = step.FileBytes("wc10.vec");
  EXPECT_EQ(vec, Vector({}));
  // Each record brings its own leading CR LF, so without records the end byte stands alone and
  // nothing of the earlier file remains.
  EXPECT_EQ(step.FileBytes("batch.txt"), "\x1A");
}

TEST(CategoryProfile, ReportsFailuresFromWithinSc09) {
  StepContext step;
  // Only wc is left out, so the open error can come from no other table.
  step.MakeTable("core", kCoreFields, {});
  step.MakeTable("au", kAuFields, {});

  const core::Status status = import::BuildCategoryProfile(step.ctx());

  ASSERT_TRUE(status.is_quit());
  ASSERT_EQ(step.report().asked.size(), 1u);
  EXPECT_EQ(step.report().asked[0], "Error DBFNTX/1001  Open error: wc.dbf");
  // This has to stop the test when the list is empty, because front() on an empty vector is
  // undefined. The front entry is the innermost routine, the one that was opening the table.
  ASSERT_FALSE(step.report().routines.empty());
  EXPECT_STREQ(step.report().routines.front().routine, "SC09");
  EXPECT_EQ(step.report().routines.front().line, 4);
}

}  // namespace
}  // namespace import_test
