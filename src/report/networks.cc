#include "report/networks.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "report/fraction.h"

namespace report {
namespace {

// Rank of every vertex number 1..n in the order its decimal digits take
// inside an edge key: digit by digit, and a number whose digits are a
// prefix of another's after it, since the byte after the digits ("v" or
// "_") sorts above every digit.
std::vector<std::uint32_t> KeyRanks(std::size_t n) {
  // For n = 12 the order is 10, 11, 12, 1, 2 and so on to 9, so vertex index 9 has rank 0 and
  // index 0 has rank 3.
  std::vector<std::string> digits(n);
  for (std::size_t v = 0; v < n; ++v) digits[v] = std::to_string(v + 1);
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    const std::string& a = digits[x];
    const std::string& b = digits[y];
    const std::size_t common = std::min(a.size(), b.size());
    const int c = std::memcmp(a.data(), b.data(), common);
    if (c != 0) return c < 0;
    return a.size() > b.size();
  });
  std::vector<std::uint32_t> rank(n);
  for (std::size_t i = 0; i < n; ++i) {
    rank[order[i]] = static_cast<std::uint32_t>(i);
  }
  return rank;
}

}  // namespace

std::string_view NameKey(std::string_view name, std::size_t key_width) {
  // The cut comes before the blanks are stripped, because it can leave a blank at the new end:
  // "ABCD EF" cut to 5 bytes becomes "ABCD".
  if (key_width != 0 && name.size() > key_width) {
    name = name.substr(0, key_width);
  }
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

bool PaddedLess(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  const int c = std::memcmp(a.data(), b.data(), common);
  if (c != 0) return c < 0;
  // The rest of the longer one is compared with blanks.
  for (std::size_t i = common; i < std::max(a.size(), b.size()); ++i) {
    // The bytes are compared unsigned, as memcmp does above. A tab sorts below a blank, so "AB"
    // with a tab after it comes before "AB", while "AB" and "AB " are equal.
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (x != y) return x < y;
  }
  return false;
}

Numbering NumberNames(const NameTable& names, std::size_t key_width) {
  Numbering numbering;
  const std::size_t n = names.size();
  numbering.name_of_vertex.resize(n);
  std::iota(numbering.name_of_vertex.begin(), numbering.name_of_vertex.end(),
            0u);
  std::sort(numbering.name_of_vertex.begin(), numbering.name_of_vertex.end(),
            [&](std::uint32_t x, std::uint32_t y) {
              return PaddedLess(names.name(x), names.name(y));
            });
  numbering.vertex_of_name.resize(n);
  // Names sharing their key are neighbours in this order; the first of
  // them takes the addresses of all.
  std::uint32_t first = 0;
  for (std::uint32_t v = 0; v < n; ++v) {
    const std::uint32_t id = numbering.name_of_vertex[v];
    if (v == 0 ||
        NameKey(names.name(id), key_width) !=
            NameKey(names.name(numbering.name_of_vertex[first]), key_width)) {
      first = v;
    }
    // name_of_vertex still lists every name, so a later name of a shared key keeps its number but
    // receives no address. If vertices 3 and 4 share a key, both names count for 3.
    numbering.vertex_of_name[id] = first;
  }
  return numbering;
}

std::vector<Edge> CountPairs(const Corpus& corpus,
                             std::span<const std::uint32_t> address_name,
                             const Numbering& numbering) {
  return CountPairsOf(corpus, address_name, numbering, {});
}

std::vector<Edge> CountPairsOf(const Corpus& corpus,
                               std::span<const std::uint32_t> address_name,
                               const Numbering& numbering,
                               const std::vector<bool>& keep) {
  std::vector<Edge> edges;
  // The last record that added to each edge's papers, plus 1.
  std::vector<std::size_t> last_paper;
  std::unordered_map<std::uint64_t, std::uint32_t> index;
  std::vector<std::uint32_t> vertices;
  for (std::size_t r = 0; r < corpus.record_ends.size(); ++r) {
    const std::size_t begin = corpus.record_begin(r);
    const std::size_t end = corpus.record_ends[r];
    const auto n = static_cast<std::int64_t>(end - begin);
    if (n < 2 || (!keep.empty() && !keep[r])) continue;
    const double share = PairShare(n);
    vertices.clear();
    for (std::size_t a = begin; a < end; ++a) {
      vertices.push_back(numbering.vertex_of_name[address_name[a]]);
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      for (std::size_t j = i + 1; j < vertices.size(); ++j) {
        const std::uint32_t low = std::min(vertices[i], vertices[j]);
        const std::uint32_t high = std::max(vertices[i], vertices[j]);
        const std::uint64_t key = (std::uint64_t{low} << 32) | high;
        auto [it, added] =
            index.try_emplace(key, static_cast<std::uint32_t>(edges.size()));
        if (added) {
          edges.push_back(Edge{low, high, 0, 0});
          last_paper.push_back(0);
        }
        Edge& edge = edges[it->second];
        if (last_paper[it->second] != r + 1) {
          last_paper[it->second] = r + 1;
          edge.papers += 1;
        }
        edge.count += 1;
        edge.millionths = AddShare(edge.millionths, share);
      }
    }
  }
  const std::vector<std::uint32_t> rank =
      KeyRanks(numbering.name_of_vertex.size());
  std::sort(edges.begin(), edges.end(), [&](const Edge& x, const Edge& y) {
    if (x.low != y.low) return rank[x.low] < rank[y.low];
    return rank[x.high] < rank[y.high];
  });
  return edges;
}

}  // namespace report
