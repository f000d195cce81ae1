// A community is named by its three institutions of most papers (ties: the
// lower vertex first), their names joined by "; ".
#ifndef AFFILNET_REPORT_NAMES_COMMUNITY_NAMES_H_
#define AFFILNET_REPORT_NAMES_COMMUNITY_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace report {

// The names of communities 0..count-1, where vertex v is in community[v]
// (communities from `count` on are left out) and has papers[v]; name(v) is
// the display name of vertex v.
std::vector<std::string> NameCommunities(
    std::span<const std::int32_t> community, std::size_t count,
    std::span<const std::int64_t> papers,
    const std::function<std::string(std::uint32_t)>& name);

}  // namespace report

#endif  // AFFILNET_REPORT_NAMES_COMMUNITY_NAMES_H_
