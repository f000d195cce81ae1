/*
 * Checks how the network stage turns the addresses of a record into weighted edges between
 * institutions. Most tests fill the address table, run the whole stage and read back "edgelist"
 * and the two .net files; the last two build the vocabulary by hand and call AccumulateEdges
 * alone, to reach vertex numbers that would otherwise need thousands of names. A pair in a record
 * of n addresses adds 2/n^2 to the fractional value, and the integer count goes up by one per
 * visit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "network_fixture.h"

namespace network {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testutil::Row;

// Institution "Ikk" for k = 1..23 gets vertex k: the names sort as numbers.
std::string Name(int k) {
  // Without the zero, "I10" would sort before "I2" and vertex numbers would no longer equal k.
  std::string name = k < 10 ? "I0" : "I";
  return name.append(std::to_string(k));
}

// Normalisation keeps the text before the first comma, and a name such as "I07" passes through it
// unchanged.
std::string Inst(int k) { return Name(k).append(", Dept, Paris, France"); }

// The text stops after "*Edges" without a line end, because Lines puts one before each edge and
// one at the end.
std::string Vertices(int n) {
  std::string text = "*Vertices   ";
  text.append(std::to_string(n));
  for (int k = 1; k <= n; ++k) {
    text.append("\r\n").append(std::to_string(k)).append(" \"");
    text.append(Name(k)).append("\"");
  }
  return text.append("\r\n*Edges");
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append("\r\n").append(line);
  return text + "\r\n";
}

TEST(Edges, CountsEveryPairOfARecordInKeyOrder) {
  testutil::StageContext s;
  std::vector<std::pair<std::string, std::string>> addresses = {
      {"n1", Inst(1)},
      {"n1", Inst(2)},  // (1,2)
      {"n2", Inst(1)},
      {"n2", Inst(10)},  // (1,10)
      {"n3", Inst(2)},
      {"n3", Inst(3)},  // (2,3)
      {"n4", Inst(10)},
      {"n4", Inst(11)},  // (10,11)
      {"n5", Inst(1)},
      {"n5", Inst(23)},  // (1,23) is not (1,2)
      // A, A, B: 1 on A's self-pair, 2 on (A, B); 2/9 per visit.
      {"n6", Inst(5)},
      {"n6", Inst(5)},
      {"n6", Inst(7)},
      {"n7", Inst(9)},  // a single address adds nothing
      {"n8", Inst(5)},
      {"n8", Inst(5)},  // self-pair, 0.5
  };
  // These are the 14 numbers that no pair above uses. Each gets a record of its own, so it adds a
  // vertex but no edge; without them the vocabulary would hold 9 names and Inst(10) would not be
  // vertex 10.
  for (int k : {4, 6, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}) {
    addresses.emplace_back(std::string("n").append(std::to_string(100 + k)),
                           Inst(k));
  }
  MakeAddresses(s, addresses);

  ASSERT_TRUE(RunNetworkStage(s).ok());
  EXPECT_THAT(s.report().asked(), IsEmpty());

  // Rows stand in the order in which the pairs first occur. v5-v5 is visited once in n6 and once
  // in n8: 0.222222 + 0.5 = 0.722222. v5-v7 is visited twice in n6: 0.222222 + 0.222222 =
  // 0.444444.
  EXPECT_THAT(s.ReadTable("edgelist"),
              ElementsAre(Row{"v1", "v2", "v1v2_", "1", "0.500000"},
                          Row{"v1", "v10", "v1v10_", "1", "0.500000"},
                          Row{"v2", "v3", "v2v3_", "1", "0.500000"},
                          Row{"v10", "v11", "v10v11_", "1", "0.500000"},
                          Row{"v1", "v23", "v1v23_", "1", "0.500000"},
                          Row{"v5", "v5", "v5v5_", "2", "0.722222"},
                          Row{"v5", "v7", "v5v7_", "2", "0.444444"}));
  // Digits sort before "v" and "_": the edge order is not numeric.
  EXPECT_EQ(s.ReadFile("mtrx.net"),
            Vertices(23) +
                Lines({"10   11   1", "1   10   1", "1   23   1", "1   2   1",
                       "2   3   1", "5   5   2", "5   7   2"}));
  // The order is that of the text key, as in mtrx.net: "v10v11_" precedes "v1v10_" because "0"
  // sorts before "v", and "v1v23_" precedes "v1v2_" because "3" sorts before "_".
  EXPECT_EQ(s.ReadFile("fmtrx.net"),
            Vertices(23) + Lines({"10   11   0.500000", "1   10   0.500000",
                                  "1   23   0.500000", "1   2   0.500000",
                                  "2   3   0.500000", "5   5   0.722222",
                                  "5   7   0.444444"}));
}

TEST(Edges, SixteenAddressesAddTwoOver256RoundedHalfUp) {
  testutil::StageContext s;
  std::vector<std::pair<std::string, std::string>> addresses;
  for (int k = 1; k <= 16; ++k) addresses.emplace_back("n1", Inst(k));
  MakeAddresses(s, addresses);

  ASSERT_TRUE(RunNetworkStage(s).ok());
  const std::vector<Row> edges = s.ReadTable("edgelist");
  // 16 addresses form 16 * 15 / 2 = 120 different pairs, each visited once.
  ASSERT_EQ(edges.size(), 120u);
  for (const Row& edge : edges) {
    EXPECT_EQ(edge[3], "1");
    // 2/256 is a power of two and so exact in binary: a true tie at the sixth decimal, which must
    // go up and not to the even digit 2.
    EXPECT_EQ(edge[4], "0.007813") << edge[2];  // 2/256 = 0.0078125
  }
}

TEST(Edges, NoAddressesGiveTwoLinesPerFile) {
  testutil::StageContext s;
  MakeAddresses(s, {});
  // The printer file that the abstract export leaves behind.
  ASSERT_TRUE(s.ctx().files.Close(s.ctx().files.Create("temp.txt")).ok());
  ASSERT_TRUE(s.Exists("temp.txt"));

  ASSERT_TRUE(RunNetworkStage(s).ok());
  EXPECT_EQ(s.ReadFile("mtrx.net"), "*Vertices   0\r\n*Edges\r\n");
  EXPECT_EQ(s.ReadFile("fmtrx.net"), "*Vertices   0\r\n*Edges\r\n");
  // The stage removes the leftover file even when there is nothing to write.
  EXPECT_FALSE(s.Exists("temp.txt"));
}

// The edge step on a vocabulary made directly: vertex numbers of any size.
void MakeVocabulary(
    testutil::StageContext& s, const std::vector<Row>& words,
    const std::vector<std::pair<std::string, std::string>>& names_by_record) {
  s.MakeTable(
      "words",
      {{"word", "c", 50, 0}, {"varname", "c", 10, 0}, {"varnr", "n", 6, 0}},
      words);
  std::vector<Row> rows;
  for (const auto& [nr, name] : names_by_record) {
    // The normalised name goes into the fourth field, named country, which is also where
    // BuildVocabulary puts it in cs1.
    rows.push_back({nr, "1", "address", name});
  }
  s.MakeTable("cs1", kAddressFields, rows);
  // "words" and its index stay open in area 2, because the tests call AccumulateEdges next without
  // opening anything themselves.
  s.db().Select(2);
  ASSERT_TRUE(s.db().Use("words").ok());
  ASSERT_TRUE(s.db().CreateIndex("words", "word").ok());
}

TEST(Edges, FiveDigitVerticesKeepTheirOwnEdge) {
  testutil::StageContext s;
  MakeVocabulary(s,
                 {{"A", "v12345", "12345"},
                  {"B", "v12346", "12346"},
                  {"C", "v12347", "12347"}},
                 {{"n1", "B"},
                  {"n1", "A"},
                  {"n2", "A"},
                  {"n2", "B"},
                  {"n3", "A"},
                  {"n3", "C"}});

  // n1 names B before A, yet its pair counts with that of n2 under v12345-v12346, lower vertex
  // first: two visits of 0.5 give 1.000000.
  ASSERT_TRUE(AccumulateEdges(s.ctx()).ok());
  ASSERT_TRUE(s.db().CloseAll().ok());
  // 13 characters cut to 12: the "_" falls off, the pair is still found.
  EXPECT_THAT(
      s.ReadTable("edgelist"),
      ElementsAre(Row{"v12345", "v12346", "v12345v12346", "2", "1.000000"},
                  Row{"v12345", "v12347", "v12345v12347", "1", "0.500000"}));
}

TEST(Edges, VertexNumberWiderThanItsFieldIsReportedNotMerged) {
  testutil::StageContext s;
  // "v99999" just fills the six characters of a vertex field, while "v100000" needs seven. Cut to
  // six it would read "v10000", the name of another vertex.
  MakeVocabulary(s, {{"A", "v99999", "99999"}, {"B", "v100000", "100000"}},
                 {{"n1", "A"}, {"n1", "B"}});

  const core::Status status = AccumulateEdges(s.ctx());
  EXPECT_TRUE(status.is_quit());
  ASSERT_EQ(s.report().asked().size(), 1u);
  const core::Error& error = s.report().asked()[0];
  EXPECT_EQ(error.Message(), "Error DBFNTX/1021  Data width error: COL");
  EXPECT_FALSE(error.can_retry);
  EXPECT_FALSE(error.can_default);
  ASSERT_TRUE(s.db().CloseAll().ok());
  // The refused edge leaves no partly filled row behind.
  EXPECT_THAT(s.ReadTable("edgelist"), IsEmpty());
}

}  // namespace
}  // namespace network
