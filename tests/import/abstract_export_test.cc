/*
 * Checks the export of abstracts from the core table to a text file. ExportAbstracts first writes
 * temp.txt, where each line starts with CR LF, and abstract.txt then holds the same bytes without
 * the first two. Each test fills the table, runs the step and compares both files byte for byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/step_context.h"
#include "import/steps.h"

namespace import_test {
namespace {

using tablestore::FieldSpec;

const std::vector<FieldSpec> kCoreFields = {{"nr", "c", 8, 0},
                                            {"ab", "m", 0, 0}};

TEST(AbstractExport, WritesOneLinePerAbstractWithoutTheLeadingLineEnd) {
  StepContext step;
  // Longer than two copy blocks, so the block copy is exercised.
  const std::string long_text(1500, 'w');
  // Only n1 and n7 are exported: an abstract that is empty, all blanks or starts with a blank is
  // left out. For n1 the cut mark and the blank after it vanish, joining "abstr" and "act", and
  // trailing blanks are dropped.
  step.MakeTable(
      "core", kCoreFields,
      {
          // A line cut by normalisation and rejoined with a blank.
          {std::string("n1"), std::string("Split abstr||| act text.    ")},
          {std::string("n2"), std::string("")},
          {std::string("n3"), std::string("   ")},
          {std::string("n4"), std::string(" Led by a blank.")},
          {std::string("n7"), long_text},
      });
  step.WriteFile("abstract.txt", "from an earlier run, longer than the new");

  ASSERT_TRUE(import::ExportAbstracts(step.ctx()).ok());

  const std::string lines =
      "n1      | Split abstract text.\r\nn7      | " + long_text;
  EXPECT_EQ(step.FileBytes("temp.txt"), "\r\n" + lines);
  EXPECT_EQ(step.FileBytes("abstract.txt"), lines);
}

TEST(AbstractExport, NoAbstractGivesEmptyFiles) {
  StepContext step;
  step.MakeTable("core", kCoreFields, {{std::string("n1"), std::string("")}});
  step.WriteFile("abstract.txt", "old");

  // With no line written there is no leading CR LF to remove, yet both files must exist with zero
  // bytes and the old text must be gone.
  ASSERT_TRUE(import::ExportAbstracts(step.ctx()).ok());

  EXPECT_TRUE(step.Exists("temp.txt"));
  EXPECT_EQ(step.FileBytes("temp.txt"), "");
  EXPECT_TRUE(step.Exists("abstract.txt"));
  EXPECT_EQ(step.FileBytes("abstract.txt"), "");
}

}  // namespace
}  // namespace import_test
