// The network stage as one table of steps: institution vocabulary,
// collaboration edges and the two network files, in this order. It reads
// the address table `cs` that the import (or an earlier run) left.
#ifndef AFFILNET_NETWORK_PIPELINE_H_
#define AFFILNET_NETWORK_PIPELINE_H_

#include <span>

#include "stage/steps.h"

namespace network {

// Every step of the network stage, in the order it runs.
std::span<const stage::Step> NetworkSteps();

// Erases mtrx.net and fmtrx.net. A run does so before it changes any table
// they are made from, as the import starts and as the network stage
// starts, so that network files stand in a directory only after a network
// stage that ran to its end on the tables beside them: a run killed, or
// stopped by an error, part way leaves none, and fmtrx.net, written last,
// tells a finished run from an unfinished one.
void EraseNetworkFiles(stage::Context& ctx);

// Erases the network files, then runs every step of the network stage in
// order (stage::RunSteps);
// `before` sees each step just before it runs. Leaves `words` and
// `edgelist` open. Returns OK, or the quit of the step that failed.
stage::Status RunNetwork(stage::Context& ctx,
                         const stage::BeforeStep& before = nullptr);

}  // namespace network

#endif  // AFFILNET_NETWORK_PIPELINE_H_
