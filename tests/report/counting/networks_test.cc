#include "report/counting/networks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "report/base/fraction.h"

namespace report {
namespace {

// A corpus of records, each a list of names (institutions and countries
// alike), interned in order.
Corpus MakeCorpus(const std::vector<std::vector<std::string>>& records) {
  Corpus c;
  for (const auto& record : records) {
    for (const std::string& name : record) {
      c.address_institution.push_back(c.institutions.Intern(name));
      c.address_country.push_back(0);
    }
    c.record_ends.push_back(c.address_institution.size());
  }
  return c;
}

std::vector<std::string> VertexNames(const Corpus& c, const Numbering& n) {
  std::vector<std::string> out;
  for (std::uint32_t id : n.name_of_vertex) {
    out.push_back(c.institutions.name(id));
  }
  return out;
}

TEST(NumberNames, OrdersByTheBlankPaddedBytes) {
  // The empty name is all blanks: after control characters, before the
  // rest; "A\t" sorts before "A" padded with blanks, and 0xE9 after "z".
  Corpus c = MakeCorpus(
      {{"Zeta", "A", "A\t", "", "\x01x", "Alpha", "Univ\xE9", "Univz"}});
  Numbering n = NumberNames(c.institutions, 0);
  EXPECT_EQ(VertexNames(c, n),
            (std::vector<std::string>{"\x01x", "", "A\t", "A", "Alpha", "Univz",
                                      "Univ\xE9", "Zeta"}));
}

TEST(NumberNames, NamesSharingTheirKeyCountForTheFirst) {
  const std::string stem(50, 'X');
  Corpus c = MakeCorpus({{stem + "B", stem + "A", "Other", stem}});
  Numbering n = NumberNames(c.institutions, 50);
  ASSERT_EQ(VertexNames(c, n),
            (std::vector<std::string>{"Other", stem, stem + "A", stem + "B"}));
  // All three long names count for vertex 1 (stem), the first of them.
  for (std::uint32_t id = 0; id < c.institutions.size(); ++id) {
    const std::string& name = c.institutions.name(id);
    EXPECT_EQ(n.vertex_of_name[id], name == "Other" ? 0u : 1u) << name;
  }
  EXPECT_EQ(NameKey(stem + "B", 50), stem);
  EXPECT_EQ(NameKey("Short  ", 50), "Short");
}

TEST(CountPairs, CountsEveryPairOfAddressesOfARecord) {
  // A, A, B (N = 3): the self-pair of A once, A-B twice; a record with one
  // address adds nothing; C-B once at 0.5.
  Corpus c = MakeCorpus({{"A", "A", "B"}, {"D"}, {"C", "B"}});
  Numbering n = NumberNames(c.institutions, 50);
  std::vector<Edge> edges = CountPairs(c, c.address_institution, n);
  ASSERT_EQ(edges.size(), 3u);
  // Vertices A=0, B=1, C=2, D=3; in key order v1v1_, v1v2_, v2v3_.
  EXPECT_EQ(edges[0].low, 0u);
  EXPECT_EQ(edges[0].high, 0u);
  EXPECT_EQ(edges[0].count, 1);
  EXPECT_EQ(edges[0].millionths, 222222);
  EXPECT_EQ(edges[1].low, 0u);
  EXPECT_EQ(edges[1].high, 1u);
  EXPECT_EQ(edges[1].count, 2);
  EXPECT_EQ(edges[1].millionths, 444444);
  EXPECT_EQ(edges[2].low, 1u);
  EXPECT_EQ(edges[2].high, 2u);
  EXPECT_EQ(edges[2].count, 1);
  EXPECT_EQ(edges[2].millionths, 500000);
}

TEST(CountPairs, ListsEdgesInKeyOrderNotNumberOrder) {
  // Vertex numbers 1, 2, 3, 10, 11 (names N01..N11 sort that way).
  std::vector<std::string> names;
  for (int i = 1; i <= 11; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "N%02d", i);
    names.push_back(name);
  }
  std::vector<std::vector<std::string>> records = {{names[0], names[1]},
                                                   {names[0], names[9]},
                                                   {names[1], names[2]},
                                                   {names[9], names[10]}};
  // Records of one address: vertices without edges.
  for (int i = 3; i < 9; ++i) records.push_back({names[i]});
  Corpus c = MakeCorpus(records);
  Numbering n = NumberNames(c.institutions, 50);
  std::vector<Edge> edges = CountPairs(c, c.address_institution, n);
  std::vector<std::pair<int, int>> order;
  for (const Edge& e : edges) order.emplace_back(e.low + 1, e.high + 1);
  // v10v11_ < v1v10_ < v1v2_ < v2v3_: digits sort before "v" and "_".
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{
                       {10, 11}, {1, 10}, {1, 2}, {2, 3}}));
}

TEST(CountPairs, LargeRecordsAddNothingFractional) {
  std::vector<std::string> record(2001, "Same");
  record[0] = "Other";
  Corpus c = MakeCorpus({record});
  Numbering n = NumberNames(c.institutions, 50);
  std::vector<Edge> edges = CountPairs(c, c.address_institution, n);
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0].count, 2000);  // Other-Same
  EXPECT_EQ(edges[0].millionths, 0);
  EXPECT_EQ(edges[1].count, 2000 * 1999 / 2);  // Same-Same
  EXPECT_EQ(edges[1].millionths, 0);
}

// Every pair walked one by one, in record order, into a map: the counting
// rules as plainly as they can be written. Records with keep[r] only, unless
// `keep` is empty.
struct Counted {
  std::int64_t count = 0;
  std::int64_t millionths = 0;
  std::int64_t papers = 0;
  std::size_t last_record = SIZE_MAX;
};

std::map<std::pair<std::uint32_t, std::uint32_t>, Counted> CountedOneByOne(
    const Corpus& c, const Numbering& n, const std::vector<bool>& keep) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, Counted> edges;
  for (std::size_t r = 0; r < c.record_ends.size(); ++r) {
    if (!keep.empty() && !keep[r]) continue;
    const std::size_t begin = c.record_begin(r), end = c.record_ends[r];
    const double share = PairShare(static_cast<std::int64_t>(end - begin));
    for (std::size_t i = begin; i < end; ++i) {
      for (std::size_t j = i + 1; j < end; ++j) {
        const std::uint32_t a = n.vertex_of_name[c.address_institution[i]];
        const std::uint32_t b = n.vertex_of_name[c.address_institution[j]];
        Counted& edge = edges[{std::min(a, b), std::max(a, b)}];
        edge.count += 1;
        edge.millionths = AddShare(edge.millionths, share);
        if (edge.last_record != r) edge.papers += 1;
        edge.last_record = r;
      }
    }
  }
  return edges;
}

TEST(CountPairs, AgreesWithAPairByPairCountAcrossManyMerges) {
  // A record of 2,100 addresses over 1,900 names (self-pairs and repeated
  // pairs in it), two million pairs (more than one buffer), between many small
  // records of 60 names, whose repeated pairs add shares of every size.
  std::mt19937 random(7);
  std::vector<std::vector<std::string>> records;
  auto name = [](unsigned i) {
    std::string text = "N";
    text += std::to_string(i);
    return text;
  };
  for (int r = 0; r < 3000; ++r) {
    std::vector<std::string> record;
    const unsigned size = r == 1500 ? 2100 : 2 + random() % 7;
    const unsigned names = r == 1500 ? 1900 : 60;
    for (unsigned a = 0; a < size; ++a)
      record.push_back(name(random() % names));
    records.push_back(record);
  }
  Corpus c = MakeCorpus(records);
  Numbering n = NumberNames(c.institutions, 50);
  // All records, and two in three of them (the large one among them), as
  // for a period of years.
  std::vector<bool> some(records.size());
  for (std::size_t r = 0; r < some.size(); ++r) some[r] = r % 3 != 1;
  for (const std::vector<bool>& keep : {std::vector<bool>(), some}) {
    SCOPED_TRACE(keep.empty() ? "all records" : "some records");
    const std::vector<Edge> edges =
        CountPairsOf(c, c.address_institution, n, keep);
    const auto expected = CountedOneByOne(c, n, keep);
    ASSERT_EQ(edges.size(), expected.size());
    for (const Edge& e : edges) {
      const auto found = expected.find({e.low, e.high});
      ASSERT_NE(found, expected.end());
      EXPECT_EQ(e.count, found->second.count);
      EXPECT_EQ(e.millionths, found->second.millionths);
      EXPECT_EQ(e.papers, found->second.papers);
    }
  }
}

}  // namespace
}  // namespace report
