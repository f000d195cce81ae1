// Papers as the unit of collaboration: a vertex's papers are the records
// that name it, an edge's papers the records that name both its ends
// (Edge::papers, networks.h). Beside them the full count (as mtrx.net: 1
// for each pair of addresses of a record) and the fractional count (as
// fmtrx.net: 2/N^2 for each pair of a record with N addresses); a vertex's
// full and fractional counts are its strengths, the sums over its pairs
// with other vertices (graph_measures.h), and its paper strength the sum
// of its edges' papers.
#ifndef AFFILNET_REPORT_COUNTING_PAPERS_H_
#define AFFILNET_REPORT_COUNTING_PAPERS_H_

#include <cstdint>
#include <span>
#include <vector>

#include "report/counting/networks.h"
#include "report/runs/corpus.h"

namespace report {

struct VertexPapers {
  std::vector<std::int64_t> papers;     // by vertex
  std::vector<std::int64_t> pstrength;  // self-pairs left out
  std::vector<std::int64_t> strength;   // full counts, self-pairs left out
  std::vector<std::int64_t> fstrength;  // millionths, self-pairs left out
  // The mean publication year of its papers that have one; 0 for none.
  std::vector<double> mean_year;
};

VertexPapers CountVertexPapers(const Corpus& corpus,
                               std::span<const std::uint32_t> address_name,
                               const Numbering& numbering,
                               std::span<const Edge> edges);

}  // namespace report

#endif  // AFFILNET_REPORT_COUNTING_PAPERS_H_
