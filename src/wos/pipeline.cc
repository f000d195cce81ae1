#include "wos/pipeline.h"

#include "wos/steps.h"

namespace wos {
namespace {

// What the steps run ahead of their turn write. The cited references read
// only `data` and the keys of `core`, which the addresses leave as they
// are; the abstracts read the keys and abstracts of `core`,
// which the keywords leave as they are.
constexpr const char* kCitedReferencesWrites[] = {"cr.dbf", nullptr};
constexpr const char* kAbstractsWrites[] = {"temp.txt", "abstract.txt",
                                            nullptr};

// Steps keep nothing in memory, so the clear alls between them are all the
// hand-over there is.
constexpr stage::Step kImportSteps[] = {
    {"data.txt to data2.txt", 5, &NormalizeInput, false},
    {"empty tables", 6, &CreateEmptyTables, false},
    {"tagged lines (data)", 8, &LoadTaggedLines, true},
    {"records (core)", 9, &AssembleCoreRecords, true},
    {"authors and long fields (au, af, em)", 10, &FillMultiLineFields, true},
    {"addresses (cs, rp, csau)", 11, &BuildAddressTables, true},
    // Ahead of its turn once the authors are made, beside the addresses:
    // both it and the authors mostly write (cr.dbf, core.dbt), where the
    // addresses mostly compute, so the disk and the cores are shared out.
    {"cited references (cr)", 12, &BuildCitedReferences, false,
     &FillMultiLineFields, kCitedReferencesWrites},
    {"keywords (de, id, wc)", 13, &BuildKeywordTables, false},
    // Ahead of its turn once the addresses are made, beside the keywords.
    {"abstracts (abstract.txt)", 14, &ExportAbstracts, true,
     &BuildAddressTables, kAbstractsWrites},
    {"categories (wc10, batch.txt)", 15, &BuildCategoryProfile, false},
};

}  // namespace

std::span<const stage::Step> ImportSteps() { return kImportSteps; }

stage::Status RunImport(stage::Context& ctx, const stage::BeforeStep& before) {
  return stage::RunSteps(ctx, "Import", kImportSteps, before);
}

}  // namespace wos
