// The network stage: institution vocabulary, collaboration edges and the
// two network files, in this order.
#ifndef AFFILNET_NETWORK_STEPS_H_
#define AFFILNET_NETWORK_STEPS_H_

#include "core/status.h"
#include "import/context.h"

namespace network {

using core::Status;
using import::Context;

Status BuildVocabulary(Context& ctx);    // cs -> cs1, words
Status AccumulateEdges(Context& ctx);    // cs1, words -> edgelist
Status WriteNetworkFiles(Context& ctx);  // mtrx.net, fmtrx.net

}  // namespace network

#endif  // AFFILNET_NETWORK_STEPS_H_
