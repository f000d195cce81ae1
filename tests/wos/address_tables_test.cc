#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testutil/stage_context.h"
#include "testutil/table_fields.h"
#include "wos/steps.h"

namespace wos {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testutil::Row;

const std::vector<tablestore::FieldSpec> kDataFields =
    testutil::Fields(tables::kData);
const std::vector<tablestore::FieldSpec> kPeopleFields =
    testutil::Fields(tables::kAuthor);
const std::vector<tablestore::FieldSpec> kAddressFields =
    testutil::Fields(tables::kAddress);
const std::vector<tablestore::FieldSpec> kLinkFields =
    testutil::Fields(tables::kLink);
const std::vector<tablestore::FieldSpec> kCoreKeyFields =
    testutil::Fields(tables::kCore, {"nr"});

// The tables the address step reads, as the earlier steps leave them:
// `lines` become rows of `data` (tag = first three characters), `core`
// holds one row per record, `af` and `au` the given people.
void MakeInput(testutil::StageContext& s, const std::vector<std::string>& lines,
               int records, const std::vector<Row>& af,
               const std::vector<Row>& au) {
  std::vector<Row> data;
  for (const std::string& line : lines) {
    std::string tag = line.substr(0, 3);
    tag.resize(3, ' ');
    data.push_back({line.size() > 3 ? line.substr(3) : std::string(), tag});
  }
  s.MakeTable("data", kDataFields, data);
  std::vector<Row> core;
  for (int k = 1; k <= records; ++k) {
    core.push_back({std::string("n").append(std::to_string(k))});
  }
  s.MakeTable("core", kCoreKeyFields, core);
  s.MakeTable("af", kPeopleFields, af);
  s.MakeTable("au", kPeopleFields, au);
  s.MakeTable("em", kPeopleFields, {});
  // Rows of an earlier run that the step must replace.
  s.MakeTable("cs", kAddressFields, {{"n9", "1", "Old, Place", "Old"}});
  s.MakeTable("csau", kLinkFields, {{"n9", "1", "1"}});
}

TEST(AddressTables, BuildsAddressesLinksReprintsAndCountries) {
  testutil::StageContext s;
  MakeInput(
      s,
      {"FN Clarivate Analytics Web of Science", "PT J", "AU Smith, J",
       "   Doe, J", "AF Smith, John", "   Doe, Jane",
       "C1 [Smith, John; Doe, Jane] Univ X, Dept Y, Boston, MA 02115 USA.",
       "   [Doe, Jane] Rockefeller Univ, Lab Z, New York, NY 10021",
       "   Chinese Acad Sci, Beijing 100080, Peoples R China.",
       "   Univ Oxford, Oxford OX1 3PU, England, UK", "   Inst Nowhere",
       "RP Smith, J (reprint author), Univ X, Dept Y, Paris, France.", "PT J",
       "AF Smith, John", "C1 [Smith, John] Univ Lyon, Lyon, France",
       "RP A (reprint author), U1, Lyon, France; B (reprint author), U2, "
       "Oslo,",
       "   Norway.; ; C, U3, Rome, Italy", "ER", "EF"},
      2,
      // A name twice in one record links both rows, in record order.
      {{"n1", "Smith, John", "1"},
       {"n1", "Doe, Jane", "2"},
       {"n1", "Doe, Jane", "3"},
       {"n2", "Smith, John", "1"}},
      {{"n1", "Smith, J", "1"},
       {"n1", "Doe, J", "2"},
       {"n2", "Smith, J", "1"}});

  ASSERT_TRUE(BuildAddressTables(s.ctx()).ok());
  EXPECT_THAT(s.report().asked(), IsEmpty());

  EXPECT_THAT(
      s.ReadTable("cs"),
      ElementsAre(
          Row{"n1", "1", "Univ X, Dept Y, Boston, MA 02115 USA", "USA"},
          Row{"n1", "2", "Rockefeller Univ, Lab Z, New York, NY 10021", "USA"},
          Row{"n1", "3", "Chinese Acad Sci, Beijing 100080, Peoples R China",
              "Peoples R China"},
          Row{"n1", "4", "Univ Oxford, Oxford OX1 3PU, England, UK", "UK"},
          Row{"n1", "5", "Inst Nowhere", "Inst Nowhere"},
          Row{"n2", "1", "Univ Lyon, Lyon, France", "France"}));
  // (nr, afnr, csnr): only the rows of the current record are linked, in
  // list order.
  EXPECT_THAT(s.ReadTable("csau"),
              ElementsAre(Row{"n1", "1", "1"}, Row{"n1", "2", "1"},
                          Row{"n1", "3", "1"}, Row{"n1", "2", "2"},
                          Row{"n1", "3", "2"}, Row{"n2", "1", "1"}));
  // Pieces keep their numbers when an empty one is skipped; only the
  // reprint author's address gets a country.
  EXPECT_THAT(
      s.ReadTable("rp"),
      ElementsAre(
          Row{"n1", "1",
              "Smith, J (reprint author), Univ X, Dept Y, Paris, France",
              "France"},
          Row{"n2", "1", "A (reprint author), U1, Lyon, France", "France"},
          Row{"n2", "2", "B (reprint author), U2, Oslo, Norway", "Norway"},
          Row{"n2", "4", "C, U3, Rome, Italy", ""}));
  EXPECT_TRUE(s.Exists("au8.ntx"));
  EXPECT_TRUE(s.Exists("au9.ntx"));
}

TEST(AddressTables, RejoinsSplitLinesAndDropsEmptyAddresses) {
  testutil::StageContext s;
  MakeInput(s,
            {"PT J",
             // A bracket line cut twice is rejoined without separators.
             "C1 [Smith, John; Do|||", "   e, Jane] Univ X, De|||",
             "   pt Y, Paris, France",
             // Without a bracket list only the next piece is joined; the
             // third becomes an address of its own.
             "   Univ Z, Ro|||", "   me, It|||", "   aly",
             // Only a bracket list: no address, the link stays.
             "   [Doe, Jane]", "ER"},
            1, {{"n1", "Smith, John", "1"}, {"n1", "Doe, Jane", "2"}}, {});

  ASSERT_TRUE(BuildAddressTables(s.ctx()).ok());
  EXPECT_THAT(
      s.ReadTable("cs"),
      ElementsAre(Row{"n1", "1", "Univ X, Dept Y, Paris, France", "France"},
                  Row{"n1", "2", "Univ Z, Rome, It", "It"},
                  Row{"n1", "3", "aly", "aly"}));
  EXPECT_THAT(s.ReadTable("csau"),
              ElementsAre(Row{"n1", "1", "1"}, Row{"n1", "2", "1"},
                          Row{"n1", "2", "4"}));
}

TEST(AddressTables, FallsBackToUpperCaseAuthorNamesOnlyWhenNoFullNameBegins) {
  testutil::StageContext s;
  MakeInput(s,
            {"PT J",
             "C1 [Smith, Joe; Smith, Jo; Brown, Al; Green, Bo] Univ X, "
             "Paris, France"},
            1,
            // "Smith, Jo" only begins a full name: no link, AU not asked.
            {{"n1", "Smith, John", "1"}},
            {{"n1", "SMITH, JO", "1"},
             {"n1", "BROWN, AL", "3"},
             {"n1", "Green, Bo", "4"}});

  ASSERT_TRUE(BuildAddressTables(s.ctx()).ok());
  // "Smith, Joe" -> "SMITH, JO" (aunr 1); "Brown, Al" -> "BROWN, AL" (3);
  // "Green, Bo" is stored in mixed case and does not match "GREEN, BO".
  EXPECT_THAT(s.ReadTable("csau"),
              ElementsAre(Row{"n1", "1", "1"}, Row{"n1", "3", "1"}));
}

// The search stops on the first full name that begins with the listed name.
// A longer name that goes on with a byte below the blank sorts before the
// name itself (blank-padded), so the search stops there and nothing is
// linked, even for the record that has the name: the record's own rows must
// not be linked without the search then.
TEST(AddressTables, ANameSortedBeforeItselfByALowByteLinksNothing) {
  for (bool low_byte : {false, true}) {
    SCOPED_TRACE(low_byte);
    testutil::StageContext s;
    const std::string longer = low_byte ? "Smith, J\x01X" : "Smith, J X";
    MakeInput(
        s,
        {"PT J", "C1 [Smith, J] Univ X, Paris, France", "PT J",
         "C1 [Doe, A] Univ Y, Oslo, Norway"},
        2,
        {{"n1", "Smith, J", "1"}, {"n2", longer, "1"}, {"n2", "Doe, A", "2"}},
        {});
    ASSERT_TRUE(BuildAddressTables(s.ctx()).ok());
    if (low_byte) {
      EXPECT_THAT(s.ReadTable("csau"), ElementsAre(Row{"n2", "2", "1"}));
    } else {
      EXPECT_THAT(s.ReadTable("csau"),
                  ElementsAre(Row{"n1", "1", "1"}, Row{"n2", "2", "1"}));
    }
  }
}

// Regression: a stray byte before the first "PT" (0xEF left by a byte-order
// mark) must not file every address under the previous record's key.
TEST(AddressTables, FirstRecordStartsAtTheFirstTagContainingPT) {
  testutil::StageContext s;
  MakeInput(s,
            {"\xEFPT J", "C1 Univ A, Paris, France", "PT J",
             "C1 Univ B, Oslo, Norway", "ER"},
            2, {}, {});

  ASSERT_TRUE(BuildAddressTables(s.ctx()).ok());
  EXPECT_THAT(s.ReadTable("cs"),
              ElementsAre(Row{"n1", "1", "Univ A, Paris, France", "France"},
                          Row{"n2", "1", "Univ B, Oslo, Norway", "Norway"}));
}

// Regression: an address line that ends in a split marker with no piece
// after it takes in the next line, even the "PT " line of the next record.
// That record and every later one must still get their own keys.
TEST(AddressTables, AJoinOntoTheNextRecordLineKeepsTheLaterRecordsKeys) {
  struct Case {
    const char* line;
    Row address;  // the first record's row of `cs`
  };
  const Case cases[] = {
      {"C1 Univ A, Par|||", {"n1", "1", "Univ A, ParJ", "ParJ"}},
      {"C1 [Smith, J] Univ A, Par|||", {"n1", "1", "Univ A, Par", "Par"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    testutil::StageContext s;
    MakeInput(s,
              {"PT J", c.line, "PT J", "C1 Univ B, Oslo, Norway", "PT J",
               "C1 Univ C, Rome, Italy", "ER"},
              3, {}, {});

    ASSERT_TRUE(BuildAddressTables(s.ctx()).ok());
    EXPECT_THAT(
        s.ReadTable("cs"),
        ElementsAre(c.address, Row{"n2", "1", "Univ B, Oslo, Norway", "Norway"},
                    Row{"n3", "1", "Univ C, Rome, Italy", "Italy"}));
  }
}

TEST(AddressTables, NoRecordsLeaveEmptyTables) {
  testutil::StageContext s;
  MakeInput(s, {"FN header", "VR 1.0"}, 0, {}, {});
  ASSERT_TRUE(BuildAddressTables(s.ctx()).ok());
  EXPECT_THAT(s.ReadTable("cs"), IsEmpty());
  EXPECT_THAT(s.ReadTable("rp"), IsEmpty());
  EXPECT_THAT(s.ReadTable("csau"), IsEmpty());
}

// The links of a record are its `af` rows with the name asked for, in table
// order, whatever the layout of `af`: rows grouped by ascending record keys
// (read record by record), other layouts (one list of all rows), and
// records asked for in descending key order.
TEST(AddressTables, LinksTheSameRowsWhateverTheLayoutOfFullNames) {
  const std::vector<std::string> kPool = {"Smith, John", "Doe, Jane", "Li, Wei",
                                          "Okafor, Ada"};
  constexpr int kRecords = 40;
  // Record k (1-based, in data order) has authors unless k % 3 == 0, and
  // one address line naming every pool name, so most names miss.
  std::vector<std::vector<std::string>> authors(kRecords + 1);
  unsigned seed = 7;
  for (int k = 1; k <= kRecords; ++k) {
    if (k % 3 == 0) continue;
    seed = seed * 1103515245 + 12345;
    const unsigned count = 1 + (seed >> 16) % 4;
    for (unsigned i = 0; i < count; ++i) {
      seed = seed * 1103515245 + 12345;
      authors[k].push_back(kPool[(seed >> 16) % kPool.size()]);
    }
  }
  std::string bracket = "C1 [";
  for (std::size_t i = 0; i < kPool.size(); ++i) {
    if (i > 0) bracket += "; ";
    bracket += kPool[i];
  }
  bracket += "] Univ X, Paris, France";

  enum class Layout { kGrouped, kReversed, kOddKey, kDescendingRecords };
  for (Layout layout : {Layout::kGrouped, Layout::kReversed, Layout::kOddKey,
                        Layout::kDescendingRecords}) {
    SCOPED_TRACE(static_cast<int>(layout));
    // The key of the k-th record in data order.
    auto key = [&](int k) {
      int number = layout == Layout::kDescendingRecords ? kRecords + 1 - k : k;
      return std::string("n").append(std::to_string(number));
    };
    std::vector<Row> af;
    for (int number = 1; number <= kRecords; ++number) {
      int k =
          layout == Layout::kDescendingRecords ? kRecords + 1 - number : number;
      for (std::size_t i = 0; i < authors[k].size(); ++i) {
        af.push_back({key(k), authors[k][i], std::to_string(i + 1)});
      }
    }
    if (layout == Layout::kReversed) std::reverse(af.begin(), af.end());
    if (layout == Layout::kOddKey) af.push_back({"n01", kPool[0], "9"});

    std::vector<std::string> lines;
    std::vector<Row> core;
    for (int k = 1; k <= kRecords; ++k) {
      lines.push_back("PT J");
      lines.push_back(bracket);
      core.push_back({key(k)});
    }
    testutil::StageContext s;
    MakeInput(s, lines, 0, af, {});
    s.MakeTable("core", kCoreKeyFields, core);

    std::vector<Row> expected;
    for (int k = 1; k <= kRecords; ++k) {
      for (const std::string& name : kPool) {
        for (const Row& row : af) {
          if (row[0] == key(k) && row[1] == name) {
            expected.push_back({key(k), row[2], "1"});
          }
        }
      }
    }
    ASSERT_TRUE(BuildAddressTables(s.ctx()).ok());
    EXPECT_EQ(s.ReadTable("csau"), expected);
  }
}

}  // namespace
}  // namespace wos
