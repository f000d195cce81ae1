/*
 * Runs igraph over a counted network to find each vertex's degree, strengths, component and
 * community, and lays a weighted graph out as points in the plane. Both entry points first install
 * quiet handlers, then keep igraph's objects in small owner types, whose destructors release them
 * on every early return. Check turns a failing igraph code into a Status that the macros pass up.
 * Component and community labels are renumbered by size, and the random generator is seeded with a
 * constant before it is used, so that equal input gives repeatable results.
 */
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
  ~IntVector() {
    if (live) igraph_vector_int_destroy(&v);
  }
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
void NumberBySize(const igraph_vector_int_t& labels,
                  std::vector<std::int32_t>* groups,
                  std::vector<std::int64_t>* sizes) {
  // Labels must not be negative, since they index the vectors below. For labels 2, 0, 0, 1 the
  // sizes are 2, 1, 1 and the first vertices 1, 3, 0. Label 0 comes first, then label 2 before
  // label 1, so the groups become 1, 0, 0, 2 and the sizes 2, 1, 1.
  const std::size_t n =
      static_cast<std::size_t>(igraph_vector_int_size(&labels));
  std::int64_t label_count = 0;
  for (std::size_t v = 0; v < n; ++v) {
    label_count = std::max<std::int64_t>(label_count, VECTOR(labels)[v] + 1);
  }
  std::vector<std::int64_t> size(static_cast<std::size_t>(label_count), 0);
  // n is larger than any vertex number, so the first vertex seen with a label replaces it.
  std::vector<std::size_t> first(static_cast<std::size_t>(label_count), n);
  for (std::size_t v = 0; v < n; ++v) {
    const auto label = static_cast<std::size_t>(VECTOR(labels)[v]);
    ++size[label];
    first[label] = std::min(first[label], v);
  }
  std::vector<std::size_t> order(size.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (size[a] != size[b]) return size[a] > size[b];
    return first[a] < first[b];
  });
  // The inverse of `order`: from an old label to its new number.
  std::vector<std::int32_t> rank(size.size());
  sizes->clear();
  for (std::size_t i = 0; i < order.size(); ++i) {
    rank[order[i]] = static_cast<std::int32_t>(i);
    sizes->push_back(size[order[i]]);
  }
  groups->resize(n);
  for (std::size_t v = 0; v < n; ++v) {
    (*groups)[v] = rank[static_cast<std::size_t>(VECTOR(labels)[v])];
  }
}

}  // namespace

// Self-pairs are left out of every measure. Each pair should occur once in `edges`, because igraph
// counts parallel links separately and a repeated pair would raise the degree twice.
Status MeasureNetwork(std::size_t vertex_count, std::span<const Edge> edges,
                      VertexMeasures* out) {
  QuietGraphLibrary();
  *out = VertexMeasures();
  // Sizes the vectors in advance, so this test must match the one in the filling loop; otherwise
  // the writes would run past the end or leave unset links.
  std::size_t links = 0;
  for (const Edge& e : edges) links += e.low != e.high ? 1 : 0;
  IntVector ends;
  RealVector counts, fractions;
  RETURN_IF_ERROR(ends.Init(static_cast<igraph_integer_t>(2 * links)));
  RETURN_IF_ERROR(counts.Init(static_cast<igraph_integer_t>(links)));
  RETURN_IF_ERROR(fractions.Init(static_cast<igraph_integer_t>(links)));
  // Numbers the links kept, not the edges read. Link i has its ends at 2i and 2i + 1 and its
  // weights at i, which is how igraph pairs weights with links.
  std::size_t i = 0;
  double total_fraction = 0;
  for (const Edge& e : edges) {
    if (e.low == e.high) continue;
    VECTOR(ends.v)[2 * i] = e.low;
    VECTOR(ends.v)[2 * i + 1] = e.high;
    VECTOR(counts.v)[i] = static_cast<double>(e.count);
    // Millionths are whole numbers, which doubles hold exactly: sums of
    // them stay exact.
    VECTOR(fractions.v)[i] = static_cast<double>(e.millionths);
    total_fraction += static_cast<double>(e.millionths);
    ++i;
  }
  Graph graph;
  RETURN_IF_ERROR(graph.Create(vertex_count, ends));

  // These start empty because igraph resizes its result vectors itself.
  IntVector degree;
  RealVector strength, fstrength;
  RETURN_IF_ERROR(degree.Init(0));
  RETURN_IF_ERROR(strength.Init(0));
  RETURN_IF_ERROR(fstrength.Init(0));
  RETURN_IF_ERROR(Check(igraph_degree(&graph.g, &degree.v, igraph_vss_all(),
                                      IGRAPH_ALL, /*loops=*/false),
                        "degree"));
  RETURN_IF_ERROR(
      Check(igraph_strength(&graph.g, &strength.v, igraph_vss_all(), IGRAPH_ALL,
                            /*loops=*/false, &counts.v),
            "strength"));
  RETURN_IF_ERROR(Check(
      igraph_strength(&graph.g, &fstrength.v, igraph_vss_all(), IGRAPH_ALL,
                      /*loops=*/false, &fractions.v),
      "strength"));
  // The strengths are sums of whole numbers held in doubles; rounding turns them back into
  // integers.
  for (std::size_t v = 0; v < vertex_count; ++v) {
    out->degree.push_back(VECTOR(degree.v)[v]);
    out->strength.push_back(std::llround(VECTOR(strength.v)[v]));
    out->fstrength.push_back(std::llround(VECTOR(fstrength.v)[v]));
  }

  IntVector membership, sizes;
  RETURN_IF_ERROR(membership.Init(0));
  RETURN_IF_ERROR(sizes.Init(0));
  igraph_integer_t component_count = 0;
  // The graph is undirected, so the weak mode simply finds the connected parts. A vertex without
  // links is a component of size 1.
  RETURN_IF_ERROR(
      Check(igraph_connected_components(&graph.g, &membership.v, &sizes.v,
                                        &component_count, IGRAPH_WEAK),
            "components"));
  NumberBySize(membership.v, &out->component, &out->component_sizes);

  // Modularity through Leiden: node weights are the strengths and the
  // resolution is 1 / (2m), m the total weight. Without any weight every
  // vertex is a community of its own.
  IntVector communities;
  // Sized in advance because the branch without weights writes its entries directly.
  RETURN_IF_ERROR(
      communities.Init(static_cast<igraph_integer_t>(vertex_count)));
  // This also keeps the resolution from dividing by zero.
  if (total_fraction > 0) {
    igraph_rng_seed(igraph_rng_default(), kCommunitySeed);
    igraph_integer_t community_count = 0;
    igraph_real_t quality = 0;
    // Starts from single vertices and, with -1 iterations, repeats until a round changes nothing.
    // Links of 500000 and 1500000 millionths give m = 2000000 and a resolution of 1 / 4000000.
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
  // If all communities are single vertices, the tie rule leaves vertex v in community v.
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
