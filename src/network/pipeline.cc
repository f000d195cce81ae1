#include "network/pipeline.h"

#include "network/steps.h"

namespace network {
namespace {

// All three steps run within MAIN's one step number.
constexpr stage::Step kNetworkSteps[] = {
    {"institutions (cs1, words)", 0, &BuildVocabulary, false},
    {"collaboration pairs (edgelist)", 0, &AccumulateEdges, false},
    {"network files (mtrx.net, fmtrx.net)", 0, &WriteNetworkFiles, false},
};

}  // namespace

std::span<const stage::Step> NetworkSteps() { return kNetworkSteps; }

void EraseNetworkFiles(stage::Context& ctx) {
  // fmtrx.net first: it is what marks a finished run.
  (void)ctx.files.Erase(kFractionalNetworkFile);
  (void)ctx.files.Erase(kIntegerNetworkFile);
}

stage::Status RunNetwork(stage::Context& ctx, const stage::BeforeStep& before) {
  EraseNetworkFiles(ctx);
  return stage::RunSteps(ctx, "Network", kNetworkSteps, before);
}

}  // namespace network
