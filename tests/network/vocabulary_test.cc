/*
 * Checks how BuildVocabulary derives cs1, the numbered table "words" and the list words.txt from
 * the address table, and what AccumulateEdges then makes of them. Names are normalised, sorted and
 * reduced to distinct ones, and the position in that order becomes the vertex number. The tables
 * are closed before they are read back, but stay open between the two steps.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "network_fixture.h"

namespace network {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testutil::Row;

// One line of words.txt: the name filled to 80 characters, which it must not exceed, and a line
// end.
std::string Padded(const std::string& name) {
  return name + std::string(80 - name.size(), ' ') + "\r\n";
}

TEST(Vocabulary, NumbersTheDistinctNormalisedNamesInKeyOrder) {
  testutil::StageContext s;
  // 55 letters already exceed the 50 characters of the word field, so the Y and X added below
  // differ only beyond the cut.
  const std::string long_name(55, 'Q');
  // The row numbered 999 does not reach cs1. The two spellings of Texas A&M normalise to one name,
  // and the address without a comma gives an empty name that still becomes vertex 1.
  s.MakeTable(
      "cs", kAddressFields,
      {{"n1", "1", "Univ Amsterdam, Dept X, Amsterdam, Netherlands", "x"},
       {"n1", "2", "TEXAS A&M UNIV, College Stn, TX 77843 USA", "USA"},
       {"n2", "1", "Texas A&M Univ, Dept Y, TX 77843 USA", "USA"},
       {"n2", "999", "Excluded Inst, Paris, France", "France"},
       {"n3", "1", "No comma", "No comma"},
       {"n4", "1", long_name + "Y, Oslo", "Norway"},
       {"n4", "2", long_name + "X, Oslo", "Norway"}});

  // The second pass finds the tables, indexes and text file of the first and must replace them,
  // not add to them.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(BuildVocabulary(s.ctx()).ok());
    ASSERT_TRUE(s.db().CloseAll().ok());
    EXPECT_THAT(s.report().asked(), IsEmpty());

    const std::string q = "Q" + std::string(54, 'q');
    EXPECT_THAT(
        s.ReadTable("cs1"),
        ElementsAre(
            Row{"n1", "1", "Univ Amsterdam, Dept X, Amsterdam, Netherlands",
                "UnivAmsterdam"},
            Row{"n1", "2", "TEXAS A&M UNIV, College Stn, TX 77843 USA",
                "TexasAmUniv"},
            Row{"n2", "1", "Texas A&M Univ, Dept Y, TX 77843 USA",
                "TexasAmUniv"},
            Row{"n3", "1", "No comma", ""},
            Row{"n4", "1", long_name + "Y, Oslo", q + "y"},
            Row{"n4", "2", long_name + "X, Oslo", q + "x"}));
    // Names sharing their first 50 characters stay two vertices, numbered
    // in the order of their full names.
    const std::string word = q.substr(0, 50);
    EXPECT_THAT(s.ReadTable("words"),
                ElementsAre(Row{"", "v1", "1"}, Row{word, "v2", "2"},
                            Row{word, "v3", "3"}, Row{"TexasAmUniv", "v4", "4"},
                            Row{"UnivAmsterdam", "v5", "5"}));
    // The text file keeps the full names, so the two that look alike in "words" can be told apart
    // here. A single \x1A byte ends the list.
    EXPECT_EQ(s.ReadFile("words.txt"),
              Padded("") + Padded(q + "x") + Padded(q + "y") +
                  Padded("TexasAmUniv") + Padded("UnivAmsterdam") + "\x1A");
    for (const char* index : {"country.ntx", "ucountry.ntx", "words.ntx"}) {
      EXPECT_TRUE(s.Exists(index)) << index;
    }
  }

  // The edges see the vocabulary through its 50-character key: both long
  // names of n4 map to the lower of their two vertices.
  ASSERT_TRUE(BuildVocabulary(s.ctx()).ok());
  ASSERT_TRUE(AccumulateEdges(s.ctx()).ok());
  ASSERT_TRUE(s.db().CloseAll().ok());
  // n1 joins UnivAmsterdam (5) and TexasAmUniv (4), stored lower vertex first. Both names of n4
  // find vertex 2, which makes a self-pair and leaves vertex 3 without an edge. n2 and n3 have one
  // address left each and add nothing.
  EXPECT_THAT(s.ReadTable("edgelist"),
              ElementsAre(Row{"v4", "v5", "v4v5_", "1", "0.500000"},
                          Row{"v2", "v2", "v2v2_", "1", "0.500000"}));
}

TEST(Vocabulary, EmptyAddressTableGivesAnEmptyVocabulary) {
  testutil::StageContext s;
  s.MakeTable("cs", kAddressFields, {});
  ASSERT_TRUE(BuildVocabulary(s.ctx()).ok());
  ASSERT_TRUE(s.db().CloseAll().ok());
  EXPECT_THAT(s.ReadTable("cs1"), IsEmpty());
  EXPECT_THAT(s.ReadTable("words"), IsEmpty());
  // The file is created even without names, but then lacks the \x1A that ends a filled list.
  EXPECT_TRUE(s.Exists("words.txt"));
  EXPECT_EQ(s.ReadFile("words.txt"), "");
}

TEST(Vocabulary, MissingAddressTableIsReported) {
  testutil::StageContext s;
  EXPECT_TRUE(BuildVocabulary(s.ctx()).is_quit());
  ASSERT_FALSE(s.report().asked().empty());
  EXPECT_EQ(s.report().asked()[0].Message(),
            "Error DBFNTX/1001  Open error: cs.dbf");
  // The step fails before it creates its first output table.
  EXPECT_FALSE(s.Exists("cs1.dbf"));
}

}  // namespace
}  // namespace network
