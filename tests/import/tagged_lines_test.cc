/*
 * Checks how LoadTaggedLines turns the lines of data2.txt into rows of the table "data", with a
 * three-character tag in one field and blank-filled text in the other. ImportRun runs the steps up
 * to a chosen point; two tests then call the loader directly on the context it leaves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import1_harness.h"

namespace import1_test {
namespace {

// s must not be longer than width, since the unsigned subtraction would wrap to a huge length.
std::string Padded(const std::string& s, std::size_t width = 210) {
  return s + std::string(width - s.size(), ' ');
}

TEST(TaggedLines, SplitsEveryLineIntoTagAndText) {
  ImportRun run;
  // After the three characters of "TI ", 199 of the 202 remain as text, which still fit the 210
  // expected.
  std::string split = "TI " + std::string(196, 'x') + "|||";
  ASSERT_EQ(split.size(), 202u);
  run.WriteData2({"FN Clarivate Analytics Web of Science", "", "PT J",
                  "   Smith, J", "ER", "X", split, "EF"},
                 /*final_line_end=*/false);
  ASSERT_TRUE(run.Run(Through::kTaggedLines).ok());
  EXPECT_TRUE(run.AllClosed());

  Rows rows = run.Read("data", {"fieldn", "data"});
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
  ImportRun run;
  run.WriteData2({"PT J", "AU Smith, J"});
  ASSERT_TRUE(run.Run(Through::kTaggedLines).ok());
  run.WriteFile("data2.txt", "");
  // The first load has left two rows in the table, so a loader that appended would fail here.
  ASSERT_TRUE(import::LoadTaggedLines(run.ctx).ok());
  EXPECT_TRUE(run.Read("data", {"fieldn"}).empty());
}

TEST(TaggedLines, MissingInputIsReportedAsAnOpenError) {
  ImportRun run;
  ASSERT_TRUE(run.Run(Through::kGenerate).ok());
  run.report.Reset("Q");
  core::Status status = import::LoadTaggedLines(run.ctx);
  EXPECT_TRUE(status.is_quit());
  ASSERT_EQ(run.report.asked().size(), 1u);
  EXPECT_EQ(run.report.Messages()[0], "Error SDF/1001  Open error: data2.txt");
}

}  // namespace
}  // namespace import1_test
