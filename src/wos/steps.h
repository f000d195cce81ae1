// The steps of the import, each a function of the step context. Their
// order, and the clear alls between them, are in pipeline.h. Each step
// opens the tables it needs by name and leaves every table closed.
#ifndef AFFILNET_WOS_STEPS_H_
#define AFFILNET_WOS_STEPS_H_

#include "core/status.h"
#include "stage/context.h"

namespace wos {

using core::Status;
using stage::Context;

Status NormalizeInput(Context& ctx);        // data.txt -> data2.txt
Status CreateEmptyTables(Context& ctx);     // GENERATE: the empty tables
Status LoadTaggedLines(Context& ctx);       // data2.txt -> data
Status AssembleCoreRecords(Context& ctx);   // core, single-line fields
Status FillMultiLineFields(Context& ctx);   // au, af, em, multi-line fields
Status BuildAddressTables(Context& ctx);    // cs, rp, csau (CSAU)
Status BuildCitedReferences(Context& ctx);  // cr
Status BuildKeywordTables(Context& ctx);    // de, id, wc, core.cr
Status ExportAbstracts(Context& ctx);       // abstract.txt
Status BuildCategoryProfile(Context& ctx);  // SC09: wc10, wc10.vec, batch.txt

}  // namespace wos

#endif  // AFFILNET_WOS_STEPS_H_
