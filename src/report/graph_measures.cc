#include "report/graph_measures.h"

#include <igraph.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>

#include "report/report_errors.h"

namespace report {
namespace {

using core::Status;

// Community detection and layout each reseed the shared generator, so neither result depends on
// what drew random numbers before it.
constexpr igraph_uint_t kCommunitySeed = 20240611;
constexpr igraph_uint_t kLayoutSeed = 19570104;
constexpr igraph_integer_t kLayoutIterations = 500;
// Leiden's randomness in the refinement step (igraph's default).
constexpr igraph_real_t kLeidenBeta = 0.01;

// igraph aborts the program on an error unless told otherwise; here every
// call returns its code instead, which becomes a report error.
void QuietGraphLibrary() {
  // The initialiser of a function-level static runs once, even with several threads, so repeated
  // calls cost nothing.
  static const bool done = [] {
    igraph_set_error_handler(igraph_error_handler_ignore);
    igraph_set_warning_handler(igraph_warning_handler_ignore);
    return true;
  }();
  (void)done;
}

// `operation` names the step in the error text, next to igraph's own description of the code.
Status Check(igraph_error_t code, const char* operation) {
  if (code == IGRAPH_SUCCESS) return Status();
  return Status::Fail(errors::Graph(operation, igraph_strerror(code)));
}

// Owners of igraph's C objects.
struct RealVector {
  igraph_vector_t v;
  // Set only after igraph has initialised the object; destroying one whose init failed would touch
  // unset memory. The other owners below follow the same rule.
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
// An undirected graph. `ends` lists the two vertices of each link in turn, so 0, 1, 1, 2 makes the
// links 0-1 and 1-2. The vertex count is passed separately so that vertices without links exist
// too.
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
// Starts empty; the igraph call that fills it sets the size.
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

// Owns its matrices: destroying the list releases them as well.
struct MatrixList {
  igraph_matrix_list_t list;
  bool live = false;
  Status Init(igraph_integer_t n) {
    RETURN_IF_ERROR(Check(igraph_matrix_list_init(&list, n), "matrix list"));
    live = true;
    return Status();
  }
  ~MatrixList() {
    if (live) igraph_matrix_list_destroy(&list);
  }
};
// A list of pointers to objects owned elsewhere.
struct PointerVector {
  igraph_vector_ptr_t v;
  bool live = false;
  Status Init() {
    RETURN_IF_ERROR(Check(igraph_vector_ptr_init(&v, 0), "pointer list"));
    live = true;
    return Status();
  }
  ~PointerVector() {
    if (live) igraph_vector_ptr_destroy(&v);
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

// weights[i] belongs to links[i], so both spans need the same length, and the weights must be
// positive. `out` is cleared at once and filled only after the last call that can fail, so an
// error leaves it empty.
Status LayOut(std::size_t vertex_count, std::span<const Link> links,
              std::span<const double> weights, std::vector<Point>* out) {
  QuietGraphLibrary();
  out->clear();
  if (vertex_count == 0) return Status();
  // Weights around 1 keep the layout's own balance of pull and push.
  double mean = 0;
  // Weights 1 and 3 have mean 2 and become pulls of 0.5 and 1.5. Without links the mean stays 0,
  // but then nothing is divided by it.
  for (double w : weights) mean += w / static_cast<double>(weights.size());

  // Each connected part is laid out by itself (a force layout pushes the
  // parts of a disconnected graph apart without end); igraph's DLA merge
  // then packs the parts around the largest.
  std::vector<std::int32_t> part;
  // The block below limits the life of the whole graph, which is needed only to find the parts and
  // is released before the parts get graphs of their own.
  std::vector<std::size_t> part_size;
  {
    IntVector ends;
    RETURN_IF_ERROR(ends.Init(static_cast<igraph_integer_t>(2 * links.size())));
    for (std::size_t i = 0; i < links.size(); ++i) {
      VECTOR(ends.v)[2 * i] = links[i].first;
      VECTOR(ends.v)[2 * i + 1] = links[i].second;
    }
    Graph whole;
    RETURN_IF_ERROR(whole.Create(vertex_count, ends));
    IntVector membership, sizes;
    RETURN_IF_ERROR(membership.Init(0));
    RETURN_IF_ERROR(sizes.Init(0));
    igraph_integer_t count = 0;
    RETURN_IF_ERROR(
        Check(igraph_connected_components(&whole.g, &membership.v, &sizes.v,
                                          &count, IGRAPH_WEAK),
              "components"));
    for (std::size_t v = 0; v < vertex_count; ++v) {
      part.push_back(static_cast<std::int32_t>(VECTOR(membership.v)[v]));
    }
    for (igraph_integer_t c = 0; c < count; ++c) {
      part_size.push_back(static_cast<std::size_t>(VECTOR(sizes.v)[c]));
    }
  }
  const std::size_t parts = part_size.size();
  // Vertices of each part in ascending order, and each vertex's place there.
  std::vector<std::vector<std::uint32_t>> members(parts);
  // Each part becomes a graph with vertices numbered from 0, so links need local numbers. If
  // vertices 0 to 3 lie in parts 0, 1, 0, 1, their local numbers are 0, 0, 1, 1.
  std::vector<std::uint32_t> local(vertex_count);
  for (std::uint32_t v = 0; v < vertex_count; ++v) {
    local[v] = static_cast<std::uint32_t>(members[part[v]].size());
    members[part[v]].push_back(v);
  }
  std::vector<std::vector<Link>> part_links(parts);
  std::vector<std::vector<double>> part_pull(parts);
  for (std::size_t i = 0; i < links.size(); ++i) {
    // Both ends of a link lie in the same part, so the first end is enough to find it.
    const std::int32_t c = part[links[i].first];
    part_links[c].emplace_back(local[links[i].first], local[links[i].second]);
    part_pull[c].push_back(weights[i] / mean);
  }

  igraph_rng_seed(igraph_rng_default(), kLayoutSeed);
  // graph_list stores raw addresses of these graphs. Holding each one through a pointer keeps its
  // address fixed while the vector grows, and the list, declared later, is destroyed before the
  // graphs.
  std::vector<std::unique_ptr<Graph>> graphs;
  MatrixList layouts;
  RETURN_IF_ERROR(layouts.Init(static_cast<igraph_integer_t>(parts)));
  PointerVector graph_list;
  RETURN_IF_ERROR(graph_list.Init());
  for (std::size_t c = 0; c < parts; ++c) {
    IntVector ends;
    RealVector pull;
    const std::size_t n = part_links[c].size();
    RETURN_IF_ERROR(ends.Init(static_cast<igraph_integer_t>(2 * n)));
    RETURN_IF_ERROR(pull.Init(static_cast<igraph_integer_t>(n)));
    for (std::size_t i = 0; i < n; ++i) {
      VECTOR(ends.v)[2 * i] = part_links[c][i].first;
      VECTOR(ends.v)[2 * i + 1] = part_links[c][i].second;
      VECTOR(pull.v)[i] = part_pull[c][i];
    }
    graphs.push_back(std::make_unique<Graph>());
    RETURN_IF_ERROR(graphs.back()->Create(part_size[c], ends));
    // Matrix c of the list receives the layout of part c in place.
    igraph_matrix_t* layout = igraph_matrix_list_get_ptr(
        &layouts.list, static_cast<igraph_integer_t>(c));
    // The start positions are random, since use_seed is false. The start temperature, which limits
    // how far a vertex moves in one step, grows with the part: 1.0 for 100 vertices. The null
    // bounds leave the coordinates unlimited.
    RETURN_IF_ERROR(Check(
        igraph_layout_fruchterman_reingold(
            &graphs.back()->g, layout, /*use_seed=*/false, kLayoutIterations,
            std::sqrt(static_cast<double>(part_size[c])) / 10.0,
            IGRAPH_LAYOUT_AUTOGRID, &pull.v, nullptr, nullptr, nullptr,
            nullptr),
        "layout"));
    // Graphs are added in the order of their layouts, because the merge matches the two lists by
    // position.
    RETURN_IF_ERROR(
        Check(igraph_vector_ptr_push_back(&graph_list.v, &graphs.back()->g),
              "layout"));
  }
  Matrix merged;
  RETURN_IF_ERROR(merged.Init());
  RETURN_IF_ERROR(
      Check(igraph_layout_merge_dla(&graph_list.v, &layouts.list, &merged.m),
            "layout"));
  // The merged rows follow the parts in order, each part's vertices in
  // their order there.
  std::vector<std::size_t> first_row(parts, 0);
  // Running sum of the part sizes: parts of 3, 2 and 1 vertices start at rows 0, 3 and 5.
  for (std::size_t c = 1; c < parts; ++c) {
    first_row[c] = first_row[c - 1] + part_size[c - 1];
  }
  // Goes by original vertex number, so that point v belongs to vertex v whatever part it was laid
  // out in.
  for (std::uint32_t v = 0; v < vertex_count; ++v) {
    const auto row =
        static_cast<igraph_integer_t>(first_row[part[v]] + local[v]);
    out->push_back(Point{MATRIX(merged.m, row, 0), MATRIX(merged.m, row, 1)});
  }
  return Status();
}

}  // namespace report
