#include "wos/pipeline.h"

#include "wos/steps.h"

namespace wos {
namespace {

// Steps keep nothing in memory, so the clear alls between them are all the
// hand-over there is.
constexpr stage::Step kImportSteps[] = {
    {5, &NormalizeInput, false},        {6, &CreateEmptyTables, false},
    {8, &LoadTaggedLines, true},        {9, &AssembleCoreRecords, true},
    {10, &FillMultiLineFields, true},   {11, &BuildAddressTables, true},
    {12, &BuildCitedReferences, false}, {13, &BuildKeywordTables, false},
    {14, &ExportAbstracts, true},       {15, &BuildCategoryProfile, false},
};

}  // namespace

std::span<const stage::Step> ImportSteps() { return kImportSteps; }

stage::Status RunImport(stage::Context& ctx, const stage::BeforeStep& before) {
  return stage::RunSteps(ctx, kImportSteps, before);
}

}  // namespace wos
