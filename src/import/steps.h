// The steps of the import, in the order ISI runs them. Each opens the
// tables it needs by name and leaves every table closed.
#ifndef AFFILNET_IMPORT_STEPS_H_
#define AFFILNET_IMPORT_STEPS_H_

#include "core/status.h"
#include "import/context.h"

namespace import {

using core::Status;

Status NormalizeInput(Context& ctx);        // data.txt -> data2.txt
Status Generate(Context& ctx);              // GENERATE: the empty tables
Status LoadTaggedLines(Context& ctx);       // data2.txt -> data
Status AssembleCoreRecords(Context& ctx);   // core, single-line fields
Status BuildAuthorTables(Context& ctx);     // au, af, em, multi-line fields
Status BuildAddressTables(Context& ctx);    // cs, rp, csau (calls CSAU)
Status BuildCitedReferences(Context& ctx);  // cr
Status BuildKeywordTables(Context& ctx);    // de, id, wc, core.cr
Status ExportAbstracts(Context& ctx);       // abstract.txt
Status BuildCategoryProfile(Context& ctx);  // SC09: wc10, wc10.vec, batch.txt

}  // namespace import

#endif  // AFFILNET_IMPORT_STEPS_H_
