// Network measures and the map layout, computed by the igraph library. This
// is the only unit that includes igraph; its errors become report errors
// here. Self-pairs take no part in any measure: the degree of a vertex is
// the number of other vertices it shares an edge with, and its strengths
// are the sums of the integer and fractional counts of those edges.
//
// Every random choice is seeded with a fixed value, so the same network
// always gives the same communities and positions.
#ifndef AFFILNET_REPORT_COUNTING_GRAPH_MEASURES_H_
#define AFFILNET_REPORT_COUNTING_GRAPH_MEASURES_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/status.h"
#include "report/counting/networks.h"

namespace report {

struct VertexMeasures {
  std::vector<std::int64_t> degree;
  std::vector<std::int64_t> strength;   // integer counts
  std::vector<std::int64_t> fstrength;  // fractional counts, millionths
  // Connected components and communities are numbered by size, largest
  // first (ties: the one holding the lower vertex first).
  std::vector<std::int32_t> component;
  std::vector<std::int64_t> component_sizes;
  // Leiden with the modularity objective on the fractional counts.
  std::vector<std::int32_t> community;
  std::vector<std::int64_t> community_sizes;
};

// Measures the network of `vertex_count` vertices and `edges`.
core::Status MeasureNetwork(std::size_t vertex_count,
                            std::span<const Edge> edges, VertexMeasures* out);

struct Point {
  double x = 0;
  double y = 0;
};
using Link = std::pair<std::uint32_t, std::uint32_t>;

// Force-directed (Fruchterman-Reingold) positions of the graph whose
// vertex v is named names[v], with `links` (vertex index pairs, no
// self-pairs) pulling their ends together in proportion to `weights`
// (above 0), in the layout's own units:
//
//   * every vertex starts at a point drawn from a hash of its name, so a
//     vertex keeps its start, and nearly its place, when other vertices
//     come, go or change (a thesaurus, a range of years);
//   * a link between two different `groups` (communities; empty: none)
//     pulls with a quarter of its weight, which spreads the groups apart;
//   * every vertex is tied to the centre by a faint link, which keeps the
//     parts of a disconnected graph near one another;
//   * the result is turned and perhaps mirrored about its centre to lie
//     closest to the start points, since a force layout fixes neither.
core::Status LayOut(std::span<const std::string_view> names,
                    std::span<const std::int32_t> groups,
                    std::span<const Link> links,
                    std::span<const double> weights, std::vector<Point>* out);

// The start of the vertex named `name` in a layout of `vertex_count`
// vertices: a point of the square of side sqrt(vertex_count) about 0.
Point StartPoint(std::string_view name, std::size_t vertex_count);

}  // namespace report

#endif  // AFFILNET_REPORT_COUNTING_GRAPH_MEASURES_H_
