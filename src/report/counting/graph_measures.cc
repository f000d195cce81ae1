#include "report/counting/graph_measures.h"

#include <igraph.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "report/base/report_errors.h"

namespace report {
namespace {

using core::Status;

constexpr igraph_uint_t kCommunitySeed = 20240611;
constexpr igraph_uint_t kLayoutSeed = 19570104;
constexpr std::size_t kLayoutIterations = 500;
constexpr std::size_t kLeastLayoutIterations = 60;
// Vertex moves a layout may make in all: 500 rounds up to 4,000 vertices.
constexpr std::size_t kLayoutWork = 2000000;
// The pull of a link between two communities, against one inside one.
constexpr double kAcrossGroups = 0.25;
// The pull of each vertex's tie to the centre, against a mean link's.
constexpr double kToCentre = 0.02;
// The first round moves a vertex at most sqrt(n) / kStartStep. igraph's
// usual 10 lets a few changed vertices turn the whole map about; at 80 the
// start drawn from the names still shapes the result: on four real maps a
// thesaurus of 5 merges moved the other institutions by medians of 2.5% to
// 5.6% of the map's width, where 10 gave 4% on the one of them tried and
// 40 up to 10%. igraph's grid, which it takes from 1,000 vertices on and
// which ignores the push of distant vertices, is not asked for sooner: it
// made the same merges move them three times as far.
constexpr double kStartStep = 80;
// Leiden's randomness in the refinement step (igraph's default).
constexpr igraph_real_t kLeidenBeta = 0.01;

// igraph aborts the program on an error unless told otherwise; here every
// call returns its code instead, which becomes a report error.
void QuietGraphLibrary() {
  static const bool done = [] {
    igraph_set_error_handler(igraph_error_handler_ignore);
    igraph_set_warning_handler(igraph_warning_handler_ignore);
    return true;
  }();
  (void)done;
}

Status Check(igraph_error_t code, const char* operation) {
  if (code == IGRAPH_SUCCESS) return Status();
  return Status::Fail(errors::Graph(operation, igraph_strerror(code)));
}

// Owners of igraph's C objects.
struct RealVector {
  igraph_vector_t v;
  bool live = false;
  Status Init(igraph_integer_t n) {
    RETURN_IF_ERROR(Check(igraph_vector_init(&v, n), "vector"));
    live = true;
    return Status();
  }
  ~RealVector() {
    if (live) igraph_vector_destroy(&v);
  }
};
struct IntVector {
  igraph_vector_int_t v;
  bool live = false;
  Status Init(igraph_integer_t n) {
    RETURN_IF_ERROR(Check(igraph_vector_int_init(&v, n), "vector"));
    live = true;
    return Status();
  }
  void Reset() {
    if (live) igraph_vector_int_destroy(&v);
    live = false;
  }
  ~IntVector() { Reset(); }
};
struct Graph {
  igraph_t g;
  bool live = false;
  Status Create(std::size_t vertex_count, const IntVector& ends) {
    RETURN_IF_ERROR(
        Check(igraph_create(&g, &ends.v,
                            static_cast<igraph_integer_t>(vertex_count), false),
              "graph"));
    live = true;
    return Status();
  }
  ~Graph() {
    if (live) igraph_destroy(&g);
  }
};
struct Matrix {
  igraph_matrix_t m;
  bool live = false;
  Status Init() {
    RETURN_IF_ERROR(Check(igraph_matrix_init(&m, 0, 0), "matrix"));
    live = true;
    return Status();
  }
  ~Matrix() {
    if (live) igraph_matrix_destroy(&m);
  }
};

// Renumbers group labels by group size, largest first; among equal sizes
// the group of the lower first vertex comes first.
void NumberBySize(std::span<const std::int64_t> labels,
                  std::vector<std::int32_t>* groups,
                  std::vector<std::int64_t>* sizes) {
  const std::size_t n = labels.size();
  std::int64_t label_count = 0;
  for (std::size_t v = 0; v < n; ++v) {
    label_count = std::max<std::int64_t>(label_count, labels[v] + 1);
  }
  std::vector<std::int64_t> size(static_cast<std::size_t>(label_count), 0);
  std::vector<std::size_t> first(static_cast<std::size_t>(label_count), n);
  for (std::size_t v = 0; v < n; ++v) {
    const auto label = static_cast<std::size_t>(labels[v]);
    ++size[label];
    first[label] = std::min(first[label], v);
  }
  std::vector<std::size_t> order(size.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (size[a] != size[b]) return size[a] > size[b];
    return first[a] < first[b];
  });
  std::vector<std::int32_t> rank(size.size());
  sizes->clear();
  for (std::size_t i = 0; i < order.size(); ++i) {
    rank[order[i]] = static_cast<std::int32_t>(i);
    sizes->push_back(size[order[i]]);
  }
  groups->resize(n);
  for (std::size_t v = 0; v < n; ++v) {
    (*groups)[v] = rank[static_cast<std::size_t>(labels[v])];
  }
}

void NumberBySize(const igraph_vector_int_t& labels,
                  std::vector<std::int32_t>* groups,
                  std::vector<std::int64_t>* sizes) {
  std::vector<std::int64_t> copy(
      static_cast<std::size_t>(igraph_vector_int_size(&labels)));
  for (std::size_t v = 0; v < copy.size(); ++v) copy[v] = VECTOR(labels)[v];
  NumberBySize(copy, groups, sizes);
}

// The root of v's part, halving the path on the way.
std::uint32_t Root(std::vector<std::uint32_t>& parent, std::uint32_t v) {
  while (parent[v] != v) {
    parent[v] = parent[parent[v]];
    v = parent[v];
  }
  return v;
}

}  // namespace

Status MeasureNetwork(std::size_t vertex_count, std::span<const Edge> edges,
                      VertexMeasures* out) {
  QuietGraphLibrary();
  *out = VertexMeasures();
  // Degrees, strengths and components straight from the edges (each pair
  // of vertices is one edge), so that no graph of every edge is built: the
  // graph library takes over 60 bytes an edge.
  out->degree.assign(vertex_count, 0);
  out->strength.assign(vertex_count, 0);
  out->fstrength.assign(vertex_count, 0);
  std::vector<std::uint32_t> parent(vertex_count);
  std::iota(parent.begin(), parent.end(), 0u);
  std::size_t links = 0;
  double total_fraction = 0;
  for (const Edge& e : edges) {
    if (e.low == e.high) continue;
    for (std::uint32_t v : {e.low, e.high}) {
      ++out->degree[v];
      out->strength[v] += e.count;
      out->fstrength[v] += e.millionths;
    }
    const std::uint32_t a = Root(parent, e.low);
    const std::uint32_t b = Root(parent, e.high);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
    if (e.millionths > 0) {
      ++links;
      total_fraction += static_cast<double>(e.millionths);
    }
  }
  // Parts numbered 0, 1, ... by their first vertex (the root is the part's
  // lowest vertex, met first).
  std::vector<std::int64_t> part(vertex_count);
  std::int64_t parts = 0;
  for (std::uint32_t v = 0; v < vertex_count; ++v) {
    const std::uint32_t root = Root(parent, v);
    part[v] = root == v ? parts++ : part[root];
  }
  NumberBySize(part, &out->component, &out->component_sizes);

  // The communities see the links of some fractional weight only: a link
  // of weight 0 adds nothing to the modularity.
  IntVector ends;
  RealVector fractions, fstrength;
  RETURN_IF_ERROR(ends.Init(static_cast<igraph_integer_t>(2 * links)));
  RETURN_IF_ERROR(fractions.Init(static_cast<igraph_integer_t>(links)));
  RETURN_IF_ERROR(fstrength.Init(static_cast<igraph_integer_t>(vertex_count)));
  std::size_t i = 0;
  for (const Edge& e : edges) {
    if (e.low == e.high || e.millionths == 0) continue;
    VECTOR(ends.v)[2 * i] = e.low;
    VECTOR(ends.v)[2 * i + 1] = e.high;
    // Millionths are whole numbers, which doubles hold exactly: sums of
    // them stay exact.
    VECTOR(fractions.v)[i] = static_cast<double>(e.millionths);
    ++i;
  }
  for (std::size_t v = 0; v < vertex_count; ++v) {
    VECTOR(fstrength.v)[v] = static_cast<double>(out->fstrength[v]);
  }
  Graph graph;
  RETURN_IF_ERROR(graph.Create(vertex_count, ends));
  ends.Reset();  // the graph holds its own copy
  // Modularity through Leiden: node weights are the strengths and the
  // resolution is 1 / (2m), m the total weight. Without any weight every
  // vertex is a community of its own.
  IntVector communities;
  RETURN_IF_ERROR(
      communities.Init(static_cast<igraph_integer_t>(vertex_count)));
  if (total_fraction > 0) {
    igraph_rng_seed(igraph_rng_default(), kCommunitySeed);
    igraph_integer_t community_count = 0;
    igraph_real_t quality = 0;
    RETURN_IF_ERROR(Check(
        igraph_community_leiden(&graph.g, &fractions.v, &fstrength.v,
                                1.0 / (2.0 * total_fraction), kLeidenBeta,
                                /*start=*/false, /*n_iterations=*/-1,
                                &communities.v, &community_count, &quality),
        "communities"));
  } else {
    for (std::size_t v = 0; v < vertex_count; ++v) {
      VECTOR(communities.v)[v] = static_cast<igraph_integer_t>(v);
    }
  }
  NumberBySize(communities.v, &out->community, &out->community_sizes);
  return Status();
}

Point StartPoint(std::string_view name, std::size_t vertex_count) {
  // FNV-1a over the bytes, then the splitmix64 finisher, whose output bits
  // all depend on every input bit.
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : name) {
    h ^= c;
    h *= 1099511628211ull;
  }
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 31;
  const double side = std::sqrt(static_cast<double>(vertex_count));
  const double unit = 1.0 / 4294967296.0;  // 2^-32
  return Point{(static_cast<double>(h >> 32) * unit - 0.5) * side,
               (static_cast<double>(h & 0xffffffffu) * unit - 0.5) * side};
}

// A force layout fixes positions only up to a turn and a mirror image,
// which a small change of the graph can flip. The layout is therefore
// turned (and mirrored, when that fits better) about its centre to lie as
// close as it can to the names' start points, the best orthogonal
// transformation of least squares.
void TurnTowardsStarts(std::span<const std::string_view> names,
                       std::vector<Point>* points) {
  const std::size_t n = points->size();
  if (n < 2) return;
  Point centre;
  for (const Point& p : *points) {
    centre.x += p.x / static_cast<double>(n);
    centre.y += p.y / static_cast<double>(n);
  }
  std::vector<Point> starts;
  Point start_centre;
  for (std::string_view name : names) {
    starts.push_back(StartPoint(name, n));
    start_centre.x += starts.back().x / static_cast<double>(n);
    start_centre.y += starts.back().y / static_cast<double>(n);
  }
  // For the layout as it is (mirror 1) and mirrored in x (mirror -1): the
  // sums whose angle is the best turn and whose length is its fit.
  double best_fit = -1, best_cos = 1, best_sin = 0, best_mirror = 1;
  for (double mirror : {1.0, -1.0}) {
    double dot = 0, cross = 0;
    for (std::size_t v = 0; v < n; ++v) {
      const double ax = mirror * ((*points)[v].x - centre.x);
      const double ay = (*points)[v].y - centre.y;
      const double bx = starts[v].x - start_centre.x;
      const double by = starts[v].y - start_centre.y;
      dot += ax * bx + ay * by;
      cross += ax * by - ay * bx;
    }
    const double fit = std::hypot(dot, cross);
    if (fit > best_fit * (1 + 1e-9)) {
      best_fit = fit;
      best_mirror = mirror;
      best_cos = fit > 0 ? dot / fit : 1;
      best_sin = fit > 0 ? cross / fit : 0;
    }
  }
  for (Point& p : *points) {
    const double ax = best_mirror * (p.x - centre.x);
    const double ay = p.y - centre.y;
    p.x = ax * best_cos - ay * best_sin;
    p.y = ax * best_sin + ay * best_cos;
  }
}

Status LayOut(std::span<const std::string_view> names,
              std::span<const std::int32_t> groups, std::span<const Link> links,
              std::span<const double> weights, std::vector<Point>* out) {
  QuietGraphLibrary();
  out->clear();
  const std::size_t n = names.size();
  if (n == 0) return Status();
  // Weights around 1 keep the layout's own balance of pull and push.
  double mean = 0;
  for (double w : weights) mean += w / static_cast<double>(weights.size());
  if (!(mean > 0)) mean = 1;

  // Vertex n is the centre, tied to every other vertex.
  const std::size_t count = links.size() + n;
  IntVector ends;
  RealVector pull;
  RETURN_IF_ERROR(ends.Init(static_cast<igraph_integer_t>(2 * count)));
  RETURN_IF_ERROR(pull.Init(static_cast<igraph_integer_t>(count)));
  for (std::size_t i = 0; i < links.size(); ++i) {
    const auto [a, b] = links[i];
    VECTOR(ends.v)[2 * i] = a;
    VECTOR(ends.v)[2 * i + 1] = b;
    const bool across = !groups.empty() && groups[a] != groups[b];
    VECTOR(pull.v)[i] = weights[i] / mean * (across ? kAcrossGroups : 1.0);
  }
  for (std::size_t v = 0; v < n; ++v) {
    const std::size_t i = links.size() + v;
    VECTOR(ends.v)[2 * i] = static_cast<igraph_integer_t>(v);
    VECTOR(ends.v)[2 * i + 1] = static_cast<igraph_integer_t>(n);
    VECTOR(pull.v)[i] = kToCentre;
  }
  Graph graph;
  RETURN_IF_ERROR(graph.Create(n + 1, ends));
  Matrix layout;
  RETURN_IF_ERROR(layout.Init());
  RETURN_IF_ERROR(Check(
      igraph_matrix_resize(&layout.m, static_cast<igraph_integer_t>(n + 1), 2),
      "layout"));
  for (std::size_t v = 0; v < n; ++v) {
    const Point start = StartPoint(names[v], n);
    MATRIX(layout.m, v, 0) = start.x;
    MATRIX(layout.m, v, 1) = start.y;
  }
  MATRIX(layout.m, n, 0) = 0;
  MATRIX(layout.m, n, 1) = 0;
  // A large network gets fewer rounds, so that its cost stays in
  // proportion to its size.
  const auto rounds = static_cast<igraph_integer_t>(std::clamp<std::size_t>(
      kLayoutWork / (n + 1), kLeastLayoutIterations, kLayoutIterations));
  igraph_rng_seed(igraph_rng_default(), kLayoutSeed);
  RETURN_IF_ERROR(Check(
      igraph_layout_fruchterman_reingold(
          &graph.g, &layout.m, /*use_seed=*/true, rounds,
          std::sqrt(static_cast<double>(n)) / kStartStep,
          IGRAPH_LAYOUT_AUTOGRID, &pull.v, nullptr, nullptr, nullptr, nullptr),
      "layout"));
  for (std::size_t v = 0; v < n; ++v) {
    out->push_back(Point{MATRIX(layout.m, v, 0), MATRIX(layout.m, v, 1)});
  }
  TurnTowardsStarts(names, out);
  return Status();
}

}  // namespace report
