// What the tables say of each institution vertex besides its pairs: how
// many addresses count for it and the most frequent country among them
// (ties: the country first in byte order). The page shows both, and the
// variant search (variants.h) compares them.
#ifndef AFFILNET_REPORT_NAMES_VERTEX_PROFILE_H_
#define AFFILNET_REPORT_NAMES_VERTEX_PROFILE_H_

#include <cstdint>
#include <vector>

#include "report/counting/networks.h"
#include "report/runs/corpus.h"

namespace report {

inline constexpr std::uint32_t kNoCountry = UINT32_MAX;

struct VertexProfile {
  std::vector<std::int64_t> addresses;  // by institution vertex
  std::vector<std::uint32_t> country;   // country vertex, or kNoCountry
};

VertexProfile ProfileVertices(const Corpus& corpus,
                              const Numbering& institutions,
                              const Numbering& countries);

}  // namespace report

#endif  // AFFILNET_REPORT_NAMES_VERTEX_PROFILE_H_
