// The geometry of a map once its layout is made: fitting the positions into
// the map's frame and moving nodes apart until no two of them overlap.
#ifndef AFFILNET_REPORT_COUNTING_MAP_GEOMETRY_H_
#define AFFILNET_REPORT_COUNTING_MAP_GEOMETRY_H_

#include <span>
#include <vector>

#include "report/counting/graph_measures.h"

namespace report {

struct Frame {
  double width = 0;
  double height = 0;
  double margin = 0;  // kept free on every side
};

// Scales and moves `points` into `frame`, keeping their proportions and
// centring them; returns the scale used.
double FitInto(const Frame& frame, std::vector<Point>* points);

// Fits `points` into `frame` with every node i, a disc of radius radii[i],
// at least `gap` away from every other: nodes that overlap are pushed apart
// along the line between them, each by half the overlap, and the map is
// fitted again, a few rounds over; what overlaps then is pushed apart
// inside the frame, a node pushed past it staying on its edge. The order
// of the work is fixed, so the same points give the same result. A frame
// too small for its discs keeps the overlaps that the last sweep leaves.
void FitApart(const Frame& frame, std::span<const double> radii, double gap,
              std::vector<Point>* points);

}  // namespace report

#endif  // AFFILNET_REPORT_COUNTING_MAP_GEOMETRY_H_
