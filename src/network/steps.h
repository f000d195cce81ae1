// The steps of the network stage, each a function of the step context.
// Their order is in pipeline.h.
#ifndef AFFILNET_NETWORK_STEPS_H_
#define AFFILNET_NETWORK_STEPS_H_

#include "core/status.h"
#include "stage/context.h"

namespace network {

using core::Status;
using stage::Context;

// The two network files, written last by the stage, fmtrx.net at the very
// end.
inline constexpr char kIntegerNetworkFile[] = "mtrx.net";
inline constexpr char kFractionalNetworkFile[] = "fmtrx.net";

Status BuildVocabulary(Context& ctx);  // cs -> cs1, words
Status AccumulateEdges(Context& ctx);  // cs1, words -> edgelist
// Closes every table first: mtrx.net, fmtrx.net from words and edgelist.
Status WriteNetworkFiles(Context& ctx);

}  // namespace network

#endif  // AFFILNET_NETWORK_STEPS_H_
