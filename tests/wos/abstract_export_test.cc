/*
 * Runs ExportAbstracts on a small core table and compares both files it writes, temp.txt and
 * abstract.txt, byte for byte. Records whose abstract is empty or starts with a blank are expected
 * to be left out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil/stage_context.h"
#include "testutil/table_fields.h"
#include "wos/steps.h"

namespace wos {
namespace {

using testutil::Padded;
using testutil::Row;
using testutil::Values;

using tablestore::FieldSpec;

const std::vector<FieldSpec> kCoreFields =
    testutil::Fields(tables::kCore, {"nr", "ab"});

TEST(AbstractExport, WritesOneLinePerAbstractWithoutTheLeadingLineEnd) {
  testutil::StageContext step;
  // Longer than two copy blocks, so the block copy is exercised.
  const std::string long_text(1500, 'w');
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
  // The old file must be replaced, not appended to.
  step.WriteFile("abstract.txt", "from an earlier run, longer than the new");

  ASSERT_TRUE(ExportAbstracts(step.ctx()).ok());

  // The key is padded to 8 characters before the bar. The marker and the blank after it vanish, so
  // "abstr" and "act" meet again as "abstract".
  const std::string lines =
      "n1      | Split abstract text.\r\nn7      | " + long_text;
  // Each line brings its own line end in front, so abstract.txt is temp.txt less its first two
  // bytes.
  EXPECT_EQ(step.ReadFile("temp.txt"), "\r\n" + lines);
  EXPECT_EQ(step.ReadFile("abstract.txt"), lines);
}

TEST(AbstractExport, NoAbstractGivesEmptyFiles) {
  testutil::StageContext step;
  step.MakeTable("core", kCoreFields, {{std::string("n1"), std::string("")}});
  step.WriteFile("abstract.txt", "old");

  ASSERT_TRUE(ExportAbstracts(step.ctx()).ok());

  EXPECT_TRUE(step.Exists("temp.txt"));
  EXPECT_EQ(step.ReadFile("temp.txt"), "");
  EXPECT_TRUE(step.Exists("abstract.txt"));
  EXPECT_EQ(step.ReadFile("abstract.txt"), "");
}

}  // namespace
}  // namespace wos
