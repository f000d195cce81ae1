/*
 * Checks how laid-out points are placed in a drawing frame. FitInto scales and centres them in
 * place and returns the scale; FitApart does the same fitting but also moves nodes, given their
 * radii, until their discs no longer overlap.
 */
#include "report/counting/map_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace report {
namespace {

// Width, height and margin: 920 by 620 remain for the points.
const Frame kFrame{1000, 700, 40};

// The largest overlap of two discs, 0 when none.
double WorstOverlap(const std::vector<Point>& p,
                    const std::vector<double>& radii) {
  double worst = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    for (std::size_t j = i + 1; j < p.size(); ++j) {
      const double d = std::hypot(p[i].x - p[j].x, p[i].y - p[j].y);
      worst = std::max(worst, radii[i] + radii[j] - d);
    }
  }
  return worst;
}

TEST(FitInto, KeepsProportionsAndCentres) {
  std::vector<Point> p = {{0, 0}, {10, 0}, {5, 1}};
  const double scale = FitInto(kFrame, &p);
  EXPECT_DOUBLE_EQ(scale, 92);  // 920 wide, 620 high: the width decides
  EXPECT_DOUBLE_EQ(p[0].x, 40);
  EXPECT_DOUBLE_EQ(p[1].x, 960);
  EXPECT_DOUBLE_EQ(p[2].y - p[0].y, 92);
  EXPECT_DOUBLE_EQ((p[0].y + p[2].y) / 2, 350);
  // A single point has no extent to scale by, so it goes to the centre of the frame.
  std::vector<Point> one = {{3, 4}};
  FitInto(kFrame, &one);
  EXPECT_DOUBLE_EQ(one[0].x, 500);
  EXPECT_DOUBLE_EQ(one[0].y, 350);
}

TEST(FitApart, LeavesNoTwoNodesOverlapping) {
  // A dense core: 300 nodes on a small spiral, some on the very same
  // spot, radii from 1.5 to 18, as the map draws them.
  std::vector<Point> p;
  std::vector<double> radii;
  for (int i = 0; i < 300; ++i) {
    // Points 250 to 299 repeat points 0 to 49 exactly, so pairs at distance 0, which give no
    // direction to push in, are covered.
    const double t = i % 250;
    p.push_back({std::cos(t) * t * 0.01, std::sin(t) * t * 0.01});
    radii.push_back(i < 10 ? 18 : i < 60 ? 6 : 1.5);
  }
  std::vector<Point> again = p;
  FitApart(kFrame, radii, 1, &p);
  FitApart(kFrame, radii, 1, &again);
  EXPECT_LE(WorstOverlap(p, radii), 0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(p[i].x, again[i].x);
    EXPECT_EQ(p[i].y, again[i].y);
    // The bounds hold for the centres, not the disc edges; 1e-9 allows for rounding.
    EXPECT_GE(p[i].x, 40 - 1e-9);
    EXPECT_LE(p[i].x, 960 + 1e-9);
    EXPECT_GE(p[i].y, 40 - 1e-9);
    EXPECT_LE(p[i].y, 660 + 1e-9);
  }
}

// Here the height decides: 620 / 70 is about 8.86, less than 920 / 100. The nodes end up hundreds
// of units apart, far more than two radii of 5, so nothing needs to move.
TEST(FitApart, NodesFarApartStayWhereFitPutsThem) {
  std::vector<Point> p = {{0, 0}, {100, 0}, {0, 70}};
  std::vector<Point> fitted = p;
  FitInto(kFrame, &fitted);
  FitApart(kFrame, std::vector<double>{5, 5, 5}, 1, &p);
  for (std::size_t i = 0; i < p.size(); ++i) {
    EXPECT_DOUBLE_EQ(p[i].x, fitted[i].x);
    EXPECT_DOUBLE_EQ(p[i].y, fitted[i].y);
  }
}

}  // namespace
}  // namespace report
