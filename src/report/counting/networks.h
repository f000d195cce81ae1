// Networks counted from the address model by the network stage's rules, so
// that they agree with the run's own files:
//
//   * vertices are the distinct names, numbered 1..n in the byte order of
//     the names blank-padded to their field (the order of the index the
//     network stage numbers them through);
//   * an address counts for the first vertex whose name agrees with its own
//     in the first `key_width` bytes (institutions: 50, the width of the
//     vocabulary's name field through which addresses find their vertex);
//   * every pair i < j of a record's N addresses adds 1 to the integer count
//     and 2/N^2 to the fractional count of the edge between their two
//     vertices, the lower number first, and each record adds 1 to the
//     papers of every edge it has a pair on; a pair within one vertex is a
//     self-pair; the fractional count is rounded to six decimals after
//     every addition (fraction.h);
//   * edges are listed in the order of the network files: by the key "v",
//     lower number, "v", higher number, "_", compared byte by byte, so that
//     (10, 11) comes before (1, 10) and (1, 10) before (1, 2).
#ifndef AFFILNET_REPORT_COUNTING_NETWORKS_H_
#define AFFILNET_REPORT_COUNTING_NETWORKS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "report/runs/corpus.h"

namespace report {

// The width of the vocabulary's name field: addresses find their vertex by
// the first 50 bytes of their institution's name.
inline constexpr std::size_t kInstitutionKeyWidth = 50;

// Vertices are indexed from 0 here; the files number them from 1.
struct Numbering {
  std::vector<std::uint32_t> name_of_vertex;  // vertex -> name id
  std::vector<std::uint32_t> vertex_of_name;  // name id -> counting vertex
};

// Numbers the names of `names`. `key_width` 0 compares whole names.
Numbering NumberNames(const NameTable& names, std::size_t key_width);

struct Edge {
  std::uint32_t low = 0;   // vertex index, low <= high
  std::uint32_t high = 0;  // equal to low for a self-pair
  std::int64_t count = 0;
  std::int64_t millionths = 0;  // fractional count
  std::int64_t papers = 0;      // records with a pair on this edge
};

// Counts every record of `corpus`; `address_name` gives each address's name
// id (corpus.address_institution or address_country). Edges come in the
// order of the network files.
std::vector<Edge> CountPairs(const Corpus& corpus,
                             std::span<const std::uint32_t> address_name,
                             const Numbering& numbering);
// The same over the records r with keep[r] only (a period of years).
std::vector<Edge> CountPairsOf(const Corpus& corpus,
                               std::span<const std::uint32_t> address_name,
                               const Numbering& numbering,
                               const std::vector<bool>& keep);

// The name as the network files show it and as addresses find it: its
// first `key_width` bytes (all for 0) without trailing blanks.
std::string_view NameKey(std::string_view name, std::size_t key_width);

// True when `a` sorts before `b` once both are padded with blanks.
bool PaddedLess(std::string_view a, std::string_view b);

}  // namespace report

#endif  // AFFILNET_REPORT_COUNTING_NETWORKS_H_
