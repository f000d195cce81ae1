// The work areas of the network stage, each named after the table it holds.
#ifndef AFFILNET_NETWORK_WORK_AREAS_H_
#define AFFILNET_NETWORK_WORK_AREAS_H_

namespace network {

inline constexpr int kAddressArea = 1;  // cs, then its copy cs1
inline constexpr int kWordsArea = 2;    // words, the vertices
inline constexpr int kEdgeArea = 3;     // edgelist

}  // namespace network

#endif  // AFFILNET_NETWORK_WORK_AREAS_H_
