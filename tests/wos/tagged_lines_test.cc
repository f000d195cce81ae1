/*
 * Loads data2.txt into the table `data` and checks the rows: the first three bytes of a line go to
 * `fieldn`, the rest to `data`, both blank-padded. Each test runs the import up to a chosen step,
 * then looks at the stored rows or the reported error.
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

// `s` must not be longer than `width`, as the unsigned subtraction would wrap around.
std::string Padded(const std::string& s, std::size_t width = 210) {
  return s + std::string(width - s.size(), ' ');
}

TEST(TaggedLines, SplitsEveryLineIntoTagAndText) {
  testutil::StageContext run;
  // 3 + 196 + 3 = 202 bytes, which leaves 199 for the text, within the field's 210.
  std::string split = "TI " + std::string(196, 'x') + "|||";
  ASSERT_EQ(split.size(), 202u);
  run.WriteData2({"FN Clarivate Analytics Web of Science", "", "PT J",
                  "   Smith, J", "ER", "X", split, "EF"},
                 /*final_line_end=*/false);
  ASSERT_TRUE(run.RunImportThrough(&LoadTaggedLines).ok());
  EXPECT_TRUE(run.AllClosed());

  Rows rows =
      run.ReadTable("data", {"fieldn", "data"}, testutil::Values::kStored);
  Rows expected = {
      {"FN ", Padded("Clarivate Analytics Web of Science")},
      {"   ", Padded("")},  // empty line
      {"PT ", Padded("J")},
      {"   ", Padded("Smith, J")},  // continuation line
      {"ER ", Padded("")},          // two characters: tag padded
      {"X  ", Padded("")},
      {"TI ", Padded(std::string(196, 'x') + "|||")},  // nothing lost
      {"EF ", Padded("")},  // last line without a line end
  };
  EXPECT_EQ(rows, expected);
}

TEST(TaggedLines, EmptyInputGivesAnEmptyTableAndAnEarlierLoadIsGone) {
  testutil::StageContext run;
  run.WriteData2({"PT J", "AU Smith, J"});
  ASSERT_TRUE(run.RunImportThrough(&LoadTaggedLines).ok());
  run.WriteFile("data2.txt", "");
  // Called directly, with no earlier step run again, so the load itself has to drop the two old
  // rows.
  ASSERT_TRUE(LoadTaggedLines(run.ctx()).ok());
  EXPECT_TRUE(run.ReadTable("data", {"fieldn"}).empty());
}

TEST(TaggedLines, MissingInputIsReportedAsAnOpenError) {
  testutil::StageContext run;
  ASSERT_TRUE(run.RunImportThrough(&CreateEmptyTables).ok());
  // "Q" answers the error prompt, which makes the load return a quit status.
  run.report().Reset("Q");
  core::Status status = LoadTaggedLines(run.ctx());
  EXPECT_TRUE(status.is_quit());
  ASSERT_EQ(run.report().asked().size(), 1u);
  EXPECT_EQ(run.report().Messages()[0],
            "Error SDF/1001  Open error: data2.txt");
}

}  // namespace
}  // namespace wos
