#include "report/runs/record_c3.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace report {
namespace {

// Feeds "TAG text" rows; returns (record, organisations) of every record.
std::vector<std::pair<std::int64_t, std::vector<std::string>>> Read(
    const std::vector<std::string>& rows) {
  std::vector<std::pair<std::int64_t, std::vector<std::string>>> out;
  C3Lines lines;
  for (const std::string& row : rows) {
    // The data field as stored: blank-padded.
    std::string text = row.size() > 3 ? row.substr(3) : "";
    text.resize(text.size() + 20, ' ');
    if (lines.Row(row.substr(0, 3), text)) {
      out.emplace_back(lines.record(), lines.organisations());
    }
  }
  if (lines.Finish()) out.emplace_back(lines.record(), lines.organisations());
  return out;
}

using Orgs = std::vector<std::string>;

TEST(C3Lines, RecordsAndTheirOrganisations) {
  const auto got = Read({
      "FN Clarivate",     // header: no record yet
      "C3 Not A Record",  // before the first PT: not read
      "\xBFPT J",         // a stray byte of a byte-order mark before PT
      "AU Smith, J",
      "C3 University of Otago; Max Planck Society; University of",
      "   Bielefeld; Stanford Univ|||",
      "   ersity; Max Planck Society",
      "RP Smith, J (corresponding author)",
      "   Univ Otago",  // a continuation of RP, not of C3
      "ER",
      "PT J",  // no C3 line
      "AU Doe, J",
      "PT J",
      "C3 ;  Harvard University  ;",
      "EF",
  });
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].first, 1);
  EXPECT_EQ(got[0].second,
            (Orgs{"University of Otago", "Max Planck Society",
                  "University of Bielefeld", "Stanford University"}));
  EXPECT_EQ(got[1].first, 2);
  EXPECT_EQ(got[1].second, Orgs{});
  EXPECT_EQ(got[2].first, 3);
  EXPECT_EQ(got[2].second, Orgs{"Harvard University"});
}

TEST(C3Lines, NoRecordsNoneReported) {
  EXPECT_TRUE(Read({}).empty());
  EXPECT_TRUE(Read({"FN Clarivate", "C3 Stray"}).empty());
}

}  // namespace
}  // namespace report
