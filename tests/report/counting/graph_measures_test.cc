/*
 * Checks the figures computed on a network and the positions its vertices get in a drawing.
 * MeasureNetwork takes a vertex count and an edge list and fills degrees, strengths, components
 * and communities; LayOut turns names, groups and weighted links into points. Both must repeat
 * their results exactly on equal input, so the tests run them twice and compare.
 */
#include "report/counting/graph_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

namespace report {
namespace {

// Two triangles {0,1,2} and {3,4,5} joined by a weak link 2-3, a self-pair
// on 0, and an isolated vertex 6.
std::vector<Edge> TwoTriangles() {
  // An edge is its low and high vertex, the whole count and the fractional count in millionths, so
  // 10000 is a weight of 0.01.
  return {{0, 0, 5, 2500000}, {0, 1, 2, 1000000}, {0, 2, 2, 1000000},
          {1, 2, 2, 1000000}, {2, 3, 1, 10000},   {3, 4, 2, 1000000},
          {3, 5, 2, 1000000}, {4, 5, 2, 1000000}};
}

// Vertex 0 has strength 2 + 2 = 4, without the 5 of its self-pair. Vertex 2 has 2 + 2 + 1 = 5, and
// the weak link adds 10000 to its fractional strength.
TEST(MeasureNetwork, LeavesSelfPairsOutOfDegreeAndStrength) {
  VertexMeasures m;
  ASSERT_TRUE(MeasureNetwork(7, TwoTriangles(), &m).ok());
  EXPECT_EQ(m.degree, (std::vector<std::int64_t>{2, 2, 3, 3, 2, 2, 0}));
  EXPECT_EQ(m.strength, (std::vector<std::int64_t>{4, 4, 5, 5, 4, 4, 0}));
  EXPECT_EQ(m.fstrength,
            (std::vector<std::int64_t>{2000000, 2000000, 2010000, 2010000,
                                       2000000, 2000000, 0}));
  EXPECT_EQ(m.component_sizes, (std::vector<std::int64_t>{6, 1}));
  EXPECT_EQ(m.component, (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 1}));
}

TEST(MeasureNetwork, FindsTheTwoCommunitiesTheSameWayEveryTime) {
  VertexMeasures first, second;
  ASSERT_TRUE(MeasureNetwork(7, TwoTriangles(), &first).ok());
  ASSERT_TRUE(MeasureNetwork(7, TwoTriangles(), &second).ok());
  EXPECT_EQ(first.community, second.community);
  // Numbered by size, ties by the lower vertex: {0,1,2}, {3,4,5}, {6}.
  EXPECT_EQ(first.community, (std::vector<std::int32_t>{0, 0, 0, 1, 1, 1, 2}));
  EXPECT_EQ(first.community_sizes, (std::vector<std::int64_t>{3, 3, 1}));
}

// The edge has count 3 but 0 millionths: it still gives both ends a degree of 1, yet it joins no
// community.
TEST(MeasureNetwork, WithoutFractionalWeightEveryVertexStandsAlone) {
  VertexMeasures m;
  ASSERT_TRUE(MeasureNetwork(3, std::vector<Edge>{{0, 1, 3, 0}}, &m).ok());
  EXPECT_EQ(m.community, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(m.degree, (std::vector<std::int64_t>{1, 1, 0}));
  // The same object is passed again, so results of the earlier call must not remain.
  ASSERT_TRUE(MeasureNetwork(0, {}, &m).ok());
  EXPECT_TRUE(m.community.empty());
}

TEST(LayOut, GivesTheSamePositionsForTheSameGraph) {
  const std::vector<std::string_view> names = {"A", "B", "C", "D", "E"};
  const std::vector<std::int32_t> groups = {0, 0, 0, 1, 2};
  const std::vector<Link> links = {{0, 1}, {1, 2}, {2, 0}, {2, 3}};
  // One weight per link, in the order of `links`.
  const std::vector<double> weights = {1, 1, 1, 0.1};
  std::vector<Point> first, second;
  ASSERT_TRUE(LayOut(names, groups, links, weights, &first).ok());
  ASSERT_TRUE(LayOut(names, groups, links, weights, &second).ok());
  ASSERT_EQ(first.size(), 5u);
  for (std::size_t i = 0; i < first.size(); ++i) {
    // Exact equality on purpose: a tolerance would hide a layout that varies between runs.
    EXPECT_EQ(first[i].x, second[i].x);
    EXPECT_EQ(first[i].y, second[i].y);
    EXPECT_TRUE(std::isfinite(first[i].x) && std::isfinite(first[i].y));
  }
  ASSERT_TRUE(LayOut({}, {}, {}, {}, &first).ok());
  EXPECT_TRUE(first.empty());
}

TEST(LayOut, StartsEveryVertexFromItsName) {
  // The start depends on the name and the size of the network alone.
  const Point a = StartPoint("CAIRO UNIV", 100);
  const Point b = StartPoint("CAIRO UNIV", 100);
  const Point c = StartPoint("HELWAN UNIV", 100);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_NE(a.x, c.x);
  for (const Point& p : {a, c}) {
    // For a network of 100, both starts lie within 5 of the origin on each axis.
    EXPECT_LE(std::abs(p.x), 5.0);
    EXPECT_LE(std::abs(p.y), 5.0);
  }
}

}  // namespace
}  // namespace report
