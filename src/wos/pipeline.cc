#include "wos/pipeline.h"

#include <string_view>

#include "wos/steps.h"

namespace wos {
namespace {

using Name = std::string_view;

// What each step reads, writes and rewrites in place, by the names of its
// row in kImportSteps.
constexpr Name kNormalizeReads[] = {"data.txt"};
constexpr Name kNormalizeWrites[] = {"data2.txt"};
constexpr Name kEmptyWrites[] = {"temp.dbf", "data.dbf", "au.dbf", "af.dbf",
                                 "em.dbf",   "cs.dbf",   "cr.dbf", "core.dbf",
                                 "core.dbt", "csau.dbf"};
constexpr Name kTaggedReads[] = {"data2.txt"};
constexpr Name kTaggedWrites[] = {"data.dbf"};
constexpr Name kCoreReads[] = {"data.dbf"};
constexpr Name kCoreWrites[] = {"core.dbf", "core.dbt", "core.dbt.pack"};
constexpr Name kMultiLineReads[] = {"data.dbf", "core.dbf:nr"};
constexpr Name kMultiLineWrites[] = {"au.dbf", "af.dbf", "em.dbf", "au.ntx",
                                     "core.dbt"};
constexpr Name kMultiLineRewrites[] = {
    "core.dbf:ti,so,se,ab,sc,wc,id,fu,fx,fu_long,fx_long"};
constexpr Name kAddressReads[] = {"data.dbf", "core.dbf:nr", "core.dbt",
                                  "af.dbf",   "au.ntx",      "au.dbf"};
constexpr Name kAddressWrites[] = {"cs.dbf", "rp.dbf", "csau.dbf", "au8.ntx",
                                   "au9.ntx"};
// The cited references read only `data` and the keys of `core`, which the
// addresses leave as they are.
constexpr Name kCitedReads[] = {"data.dbf", "core.dbf:nr", "core.dbt"};
constexpr Name kCitedWrites[] = {"cr.dbf"};
constexpr Name kKeywordReads[] = {"core.dbf:nr,de,id,wc,py,j9,vl,bp",
                                  "core.dbt", "au.dbf"};
constexpr Name kKeywordWrites[] = {"de.dbf",   "id.dbf", "wc.dbf",
                                   "temp.dbf", "sc.dbf", "nr.ntx"};
constexpr Name kKeywordRewrites[] = {"core.dbf:cr"};
// The abstracts read the keys and abstracts of `core`, which the keywords
// leave as they are.
constexpr Name kAbstractReads[] = {"core.dbf:nr,ab", "core.dbt"};
constexpr Name kAbstractWrites[] = {"temp.txt", "abstract.txt"};
constexpr Name kCategoryReads[] = {"wc.dbf", "au.dbf",
                                   "core.dbf:nr,so,j9,py,vl,bp", "core.dbt"};
constexpr Name kCategoryWrites[] = {"temp.dbf", "wc10.dbf", "sc.ntx",
                                    "wc10.vec", "nr.ntx",   "batch.txt"};

// The steps others run ahead after.
constexpr char kAuthorsTitle[] = "authors and long fields (au, af, em)";
constexpr char kAddressesTitle[] = "addresses (cs, rp, csau)";

// Steps keep nothing in memory, so the clear alls between them are all the
// hand-over there is. From the normalisation on, line output stops echoing
// to the console; the screen is left empty from the addresses on.
constexpr stage::Step kImportSteps[] = {
    {.title = "data.txt to data2.txt",
     .line = 5,
     .run = &NormalizeInput,
     .reads = kNormalizeReads,
     .writes = kNormalizeWrites,
     .screen = {.clear = true, .note_row = 12, .console_off = true}},
    {.title = "empty tables",
     .line = 6,
     .run = &CreateEmptyTables,
     .writes = kEmptyWrites},
    {.title = "tagged lines (data)",
     .line = 8,
     .run = &LoadTaggedLines,
     .clear_all_after = true,
     .reads = kTaggedReads,
     .writes = kTaggedWrites,
     .screen = {.note_row = 13}},
    {.title = "records (core)",
     .line = 9,
     .run = &AssembleCoreRecords,
     .clear_all_after = true,
     .reads = kCoreReads,
     .writes = kCoreWrites},
    {.title = kAuthorsTitle,
     .line = 10,
     .run = &FillMultiLineFields,
     .clear_all_after = true,
     .reads = kMultiLineReads,
     .writes = kMultiLineWrites,
     .rewrites = kMultiLineRewrites,
     .screen = {.clear = true, .note_row = 14}},
    {.title = kAddressesTitle,
     .line = 11,
     .run = &BuildAddressTables,
     .clear_all_after = true,
     .reads = kAddressReads,
     .writes = kAddressWrites,
     .screen = {.clear = true}},
    // Ahead of its turn once the authors are made, beside the addresses:
    // both it and the authors mostly write (cr.dbf, core.dbt), where the
    // addresses mostly compute, so the disk and the cores are shared out.
    {.title = "cited references (cr)",
     .line = 12,
     .run = &BuildCitedReferences,
     .reads = kCitedReads,
     .writes = kCitedWrites,
     .ahead_after = kAuthorsTitle,
     .screen = {.clear = true}},
    {.title = "keywords (de, id, wc)",
     .line = 13,
     .run = &BuildKeywordTables,
     .reads = kKeywordReads,
     .writes = kKeywordWrites,
     .rewrites = kKeywordRewrites},
    // Ahead of its turn once the addresses are made, beside the keywords.
    {.title = "abstracts (abstract.txt)",
     .line = 14,
     .run = &ExportAbstracts,
     .clear_all_after = true,
     .reads = kAbstractReads,
     .writes = kAbstractWrites,
     .ahead_after = kAddressesTitle},
    {.title = "categories (wc10, batch.txt)",
     .line = 15,
     .run = &BuildCategoryProfile,
     .reads = kCategoryReads,
     .writes = kCategoryWrites},
};

static_assert(stage::FindClash(kImportSteps).ahead == 0,
              "a step run ahead touches what a step beside it writes");

}  // namespace

std::span<const stage::Step> ImportSteps() { return kImportSteps; }

stage::Status RunImport(stage::Context& ctx, const stage::BeforeStep& before) {
  return stage::RunSteps(ctx, "Import", kImportSteps, before);
}

}  // namespace wos
