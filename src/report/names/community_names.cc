/*
 * Finds each community's leading vertices in one pass, then joins their display names.
 */
#include "report/names/community_names.h"

#include <algorithm>

namespace report {

std::vector<std::string> NameCommunities(
    std::span<const std::int32_t> community, std::size_t count,
    std::span<const std::int64_t> papers,
    const std::function<std::string(std::uint32_t)>& name) {
  constexpr std::size_t kNamed = 3;
  std::vector<std::vector<std::uint32_t>> top(count);
  auto before = [&](std::uint32_t a, std::uint32_t b) {
    return papers[a] != papers[b] ? papers[a] > papers[b] : a < b;
  };
  for (std::uint32_t v = 0; v < community.size(); ++v) {
    // A negative community becomes a huge number here, so the check below passes over it too.
    const auto c = static_cast<std::size_t>(community[v]);
    if (c >= count) continue;
    // The best three so far, in order: a short insertion.
    std::vector<std::uint32_t>& best = top[c];
    // Papers 5, 9, 7, 8 of vertices 0 to 3 leave 1, 3, 2: vertex 0 is pushed to fourth place and
    // dropped.
    best.insert(std::upper_bound(best.begin(), best.end(), v, before), v);
    if (best.size() > kNamed) best.pop_back();
  }
  std::vector<std::string> names(count);
  for (std::size_t c = 0; c < count; ++c) {
    for (std::uint32_t v : top[c]) {
      if (!names[c].empty()) names[c] += "; ";
      names[c] += name(v);
    }
  }
  return names;
}

}  // namespace report
