#include "report/counting/networks.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>

#include "report/base/fraction.h"

namespace report {
namespace {

// Rank of every vertex number 1..n in the order its decimal digits take
// inside an edge key: digit by digit, and a number whose digits are a
// prefix of another's after it, since the byte after the digits ("v" or
// "_") sorts above every digit.
std::vector<std::uint32_t> KeyRanks(std::size_t n) {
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
    numbering.vertex_of_name[id] = first;
  }
  return numbering;
}

namespace {

// Counting keeps no table beside the edges: each record's pairs, folded to
// one contribution per edge it has pairs on, go to a sorted buffer that is
// merged into the edges sorted by vertex pair, from the back, in place. A
// first pass does the same with bare keys to learn the number of edges, so
// that the edges take their memory once, at their final size, and never
// move: about 32 bytes an edge, and a buffer of an eighth of that.
using Key = std::uint64_t;  // low << 32 | high

Key KeyOf(std::uint32_t low, std::uint32_t high) {
  return (Key{low} << 32) | high;
}

// A record's pairs on one edge: `pairs` of them, each adding the record's
// share. Ordered by edge, then record, as the additions must come.
struct Contribution {
  Key key = 0;
  std::uint32_t record = 0;
  std::uint32_t pairs = 0;
  bool operator<(const Contribution& o) const {
    return key != o.key ? key < o.key : record < o.record;
  }
};

constexpr std::size_t kMinBuffer = std::size_t{1} << 20;

// Calls add(key, pairs) once for every edge the record [begin, end) has
// pairs on, `vertices` sorted: the pairs of two vertices met a and b times
// are a * b, those within one vertex met a times a * (a - 1) / 2.
template <typename Add>
void RecordPairs(std::span<const std::uint32_t> vertices, const Add& add) {
  struct Group {
    std::uint32_t vertex;
    std::uint64_t times;
  };
  thread_local std::vector<Group> groups;
  groups.clear();
  for (std::uint32_t v : vertices) {
    if (groups.empty() || groups.back().vertex != v) {
      groups.push_back({v, 0});
    }
    ++groups.back().times;
  }
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const Group& a = groups[i];
    if (a.times > 1)
      add(KeyOf(a.vertex, a.vertex), a.times * (a.times - 1) / 2);
    for (std::size_t j = i + 1; j < groups.size(); ++j) {
      add(KeyOf(a.vertex, groups[j].vertex), a.times * groups[j].times);
    }
  }
}

// Calls each(record, sorted vertices) for every record of two or more
// addresses, of those with keep[r] when `keep` is not empty.
template <typename Each>
void ForEachRecord(const Corpus& corpus,
                   std::span<const std::uint32_t> address_name,
                   const Numbering& numbering, const std::vector<bool>& keep,
                   const Each& each) {
  std::vector<std::uint32_t> vertices;
  for (std::size_t r = 0; r < corpus.record_ends.size(); ++r) {
    const std::size_t begin = corpus.record_begin(r);
    const std::size_t end = corpus.record_ends[r];
    if (end - begin < 2 || (!keep.empty() && !keep[r])) continue;
    vertices.clear();
    for (std::size_t a = begin; a < end; ++a) {
      vertices.push_back(numbering.vertex_of_name[address_name[a]]);
    }
    std::sort(vertices.begin(), vertices.end());
    each(r, std::span<const std::uint32_t>(vertices));
  }
}

// The number of distinct edges.
std::size_t CountEdges(const Corpus& corpus,
                       std::span<const std::uint32_t> address_name,
                       const Numbering& numbering,
                       const std::vector<bool>& keep) {
  std::vector<Key> keys;
  std::vector<Key> buffer;
  auto merge = [&] {
    std::sort(buffer.begin(), buffer.end());
    buffer.erase(std::unique(buffer.begin(), buffer.end()), buffer.end());
    std::size_t fresh = 0;
    for (Key k : buffer) {
      fresh += std::binary_search(keys.begin(), keys.end(), k) ? 0 : 1;
    }
    // Merged from the back into the room made at the end.
    std::size_t old = keys.size();
    keys.resize(old + fresh);
    std::size_t out = keys.size(), b = buffer.size();
    while (b > 0) {
      if (old > 0 && keys[old - 1] >= buffer[b - 1]) {
        if (keys[old - 1] == buffer[b - 1]) --b;
        keys[--out] = keys[--old];
      } else {
        keys[--out] = buffer[--b];
      }
    }
    buffer.clear();
  };
  ForEachRecord(
      corpus, address_name, numbering, keep,
      [&](std::size_t, std::span<const std::uint32_t> vertices) {
        RecordPairs(vertices, [&](Key key, std::uint64_t) {
          buffer.push_back(key);
          if (buffer.size() >= std::max(kMinBuffer, keys.size() / 4)) {
            merge();
          }
        });
      });
  merge();
  return keys.size();
}

}  // namespace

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
  edges.reserve(CountEdges(corpus, address_name, numbering, keep));
  const std::size_t limit = std::max(kMinBuffer, edges.capacity() / 8);
  std::vector<Contribution> buffer;
  buffer.reserve(limit);
  auto less = [](const Edge& e, Key k) { return KeyOf(e.low, e.high) < k; };
  auto merge = [&] {
    std::sort(buffer.begin(), buffer.end());
    std::size_t fresh = 0;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      if (i > 0 && buffer[i].key == buffer[i - 1].key) continue;
      auto at =
          std::lower_bound(edges.begin(), edges.end(), buffer[i].key, less);
      fresh += at == edges.end() || KeyOf(at->low, at->high) != buffer[i].key;
    }
    // New edges are merged in from the back, into the room made at the end
    // (within the capacity: nothing moves); then every contribution is
    // added, edge by edge in record order.
    std::size_t old = edges.size();
    edges.resize(old + fresh);
    std::size_t out = edges.size(), b = buffer.size();
    while (b > 0) {
      const Key k = buffer[b - 1].key;
      if (old > 0 && KeyOf(edges[old - 1].low, edges[old - 1].high) >= k) {
        if (KeyOf(edges[old - 1].low, edges[old - 1].high) == k) {
          while (b > 0 && buffer[b - 1].key == k) --b;
        }
        edges[--out] = edges[--old];
      } else {
        while (b > 0 && buffer[b - 1].key == k) --b;
        edges[--out] = Edge{static_cast<std::uint32_t>(k >> 32),
                            static_cast<std::uint32_t>(k), 0, 0, 0};
      }
    }
    auto edge = edges.begin();
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      const Contribution& c = buffer[i];
      edge = std::lower_bound(edge, edges.end(), c.key, less);
      const std::size_t addresses =
          corpus.record_ends[c.record] - corpus.record_begin(c.record);
      const double share = PairShare(static_cast<std::int64_t>(addresses));
      // The parts of one record's pairs on one edge are neighbours here
      // (they never straddle two merges): the record is one paper.
      if (i == 0 || buffer[i - 1].key != c.key ||
          buffer[i - 1].record != c.record) {
        edge->papers += 1;
      }
      edge->count += c.pairs;
      for (std::uint32_t p = 0; p < c.pairs; ++p) {
        edge->millionths = AddShare(edge->millionths, share);
      }
    }
    buffer.clear();
  };
  ForEachRecord(
      corpus, address_name, numbering, keep,
      [&](std::size_t r, std::span<const std::uint32_t> vertices) {
        RecordPairs(vertices, [&](Key key, std::uint64_t pairs) {
          // More pairs than a contribution holds go in several, all in
          // one buffer.
          const std::uint64_t parts = (pairs + UINT32_MAX - 1) / UINT32_MAX;
          if (buffer.size() + parts > limit) merge();
          while (pairs > 0) {
            const auto part = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(pairs, UINT32_MAX));
            buffer.push_back({key, static_cast<std::uint32_t>(r), part});
            pairs -= part;
          }
        });
      });
  merge();
  const std::vector<std::uint32_t> rank =
      KeyRanks(numbering.name_of_vertex.size());
  std::sort(edges.begin(), edges.end(), [&](const Edge& x, const Edge& y) {
    if (x.low != y.low) return rank[x.low] < rank[y.low];
    return rank[x.high] < rank[y.high];
  });
  return edges;
}

}  // namespace report
