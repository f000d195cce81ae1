#include "network/pipeline.h"

#include <string_view>

#include "network/steps.h"

namespace network {
namespace {

using Name = std::string_view;

constexpr Name kVocabularyReads[] = {"cs.dbf"};
constexpr Name kVocabularyWrites[] = {
    "cs1.dbf",  "country.ntx", "ucountry.ntx", "words.txt",
    "temp.dbf", "words.dbf",   "words.ntx"};
// Copied from cs, packed, then written over row by row.
constexpr Name kVocabularyRewrites[] = {"cs1.dbf"};
constexpr Name kEdgeReads[] = {"cs1.dbf", "words.dbf"};
constexpr Name kEdgeWrites[] = {"temp.dbf", "edgelist.dbf", "both.ntx"};
// The step closes the tables the steps before it left open first, and so
// writes out what they hold.
constexpr Name kNetworkWrites[] = {
    "words.dbf", "edgelist.dbf",      "varnr.ntx",           "both.ntx",
    "temp.txt",  kIntegerNetworkFile, kFractionalNetworkFile};

// All three steps run within MAIN's one step number.
constexpr stage::Step kNetworkSteps[] = {
    {.title = "institutions (cs1, words)",
     .line = 0,
     .run = &BuildVocabulary,
     .reads = kVocabularyReads,
     .writes = kVocabularyWrites,
     .rewrites = kVocabularyRewrites},
    {.title = "collaboration pairs (edgelist)",
     .line = 0,
     .run = &AccumulateEdges,
     .reads = kEdgeReads,
     .writes = kEdgeWrites},
    {.title = "network files (mtrx.net, fmtrx.net)",
     .line = 0,
     .run = &WriteNetworkFiles,
     .writes = kNetworkWrites,
     .screen = {.clear = true, .note_row = 10}},
};

static_assert(stage::FindClash(kNetworkSteps).ahead == 0,
              "a step run ahead touches what a step beside it writes");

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
