#include "report/names/vertex_profile.h"

#include <algorithm>
#include <utility>

namespace report {

VertexProfile ProfileVertices(const Corpus& corpus,
                              const Numbering& institutions,
                              const Numbering& countries) {
  const std::size_t n = institutions.name_of_vertex.size();
  VertexProfile out;
  out.addresses.assign(n, 0);
  out.country.assign(n, kNoCountry);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  pairs.reserve(corpus.address_count());
  for (std::size_t a = 0; a < corpus.address_count(); ++a) {
    const std::uint32_t v =
        institutions.vertex_of_name[corpus.address_institution[a]];
    const std::uint32_t k = countries.vertex_of_name[corpus.address_country[a]];
    ++out.addresses[v];
    pairs.emplace_back(v, k);
  }
  std::sort(pairs.begin(), pairs.end());
  std::vector<std::int64_t> best(n, 0);
  for (std::size_t i = 0; i < pairs.size();) {
    std::size_t j = i;
    while (j < pairs.size() && pairs[j] == pairs[i]) ++j;
    const auto count = static_cast<std::int64_t>(j - i);
    const std::uint32_t v = pairs[i].first;
    if (count > best[v]) {
      best[v] = count;
      out.country[v] = pairs[i].second;
    }
    i = j;
  }
  return out;
}

}  // namespace report
