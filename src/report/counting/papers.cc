/*
 * Counts for each vertex the records that name it and their mean year, then adds up the weights of
 * its edges. Results are indexed by vertex number, so the edges must use the same numbering that
 * maps the addresses here.
 */
#include "report/counting/papers.h"

#include <algorithm>

#include "report/counting/years.h"

namespace report {

VertexPapers CountVertexPapers(const Corpus& corpus,
                               std::span<const std::uint32_t> address_name,
                               const Numbering& numbering,
                               std::span<const Edge> edges) {
  const std::size_t n = numbering.name_of_vertex.size();
  VertexPapers out;
  out.papers.assign(n, 0);
  out.pstrength.assign(n, 0);
  out.strength.assign(n, 0);
  out.fstrength.assign(n, 0);
  out.mean_year.assign(n, 0);
  std::vector<std::int64_t> year_sum(n, 0), dated(n, 0);
  std::vector<std::uint32_t> vertices;
  for (std::size_t r = 0; r < corpus.record_ends.size(); ++r) {
    vertices.clear();
    for (std::size_t a = corpus.record_begin(r); a < corpus.record_ends[r];
         ++a) {
      vertices.push_back(numbering.vertex_of_name[address_name[a]]);
    }
    // A vertex named by several addresses of one record counts once: 4, 2, 4 becomes 2, 4.
    std::sort(vertices.begin(), vertices.end());
    vertices.erase(std::unique(vertices.begin(), vertices.end()),
                   vertices.end());
    const std::int32_t year = RecordYear(corpus, r);
    for (std::uint32_t v : vertices) {
      ++out.papers[v];
      // Undated records count as papers but not towards the mean: 2018, 2021 and no year give 3
      // papers and mean 2019.5.
      if (year != kNoYear) {
        year_sum[v] += year;
        ++dated[v];
      }
    }
  }
  for (std::size_t v = 0; v < n; ++v) {
    if (dated[v] > 0) {
      out.mean_year[v] =
          static_cast<double>(year_sum[v]) / static_cast<double>(dated[v]);
    }
  }
  for (const Edge& e : edges) {
    // A self-pair would add its weight twice to the same vertex, once for each end.
    if (e.low == e.high) continue;
    for (std::uint32_t v : {e.low, e.high}) {
      out.pstrength[v] += e.papers;
      out.strength[v] += e.count;
      out.fstrength[v] += e.millionths;
    }
  }
  return out;
}

}  // namespace report
