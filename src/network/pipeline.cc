#include "network/pipeline.h"

#include "network/steps.h"

namespace network {
namespace {

// All three steps run within MAIN's one step number.
constexpr stage::Step kNetworkSteps[] = {
    {0, &BuildVocabulary, false},
    {0, &AccumulateEdges, false},
    {0, &WriteNetworkFiles, false},
};

}  // namespace

std::span<const stage::Step> NetworkSteps() { return kNetworkSteps; }

stage::Status RunNetwork(stage::Context& ctx, const stage::BeforeStep& before) {
  return stage::RunSteps(ctx, kNetworkSteps, before);
}

}  // namespace network
