// The import of data.txt into tables as one table of steps: the order of
// the steps, the clear alls between them, the step number that ISI shows
// for each in its "Called from" line, the screen before each, the files
// each reads, writes and rewrites in place, and the steps that run ahead
// of their turn (stage/steps.h). A new step is a new step file and one row
// of the table.
#ifndef AFFILNET_WOS_PIPELINE_H_
#define AFFILNET_WOS_PIPELINE_H_

#include <span>

#include "stage/steps.h"

namespace wos {

// Every step of the import, in the order it runs.
std::span<const stage::Step> ImportSteps();

// Runs every step of the import in order (stage::RunSteps); `before` sees
// each step just before it runs. Returns OK, or the quit of the step that
// failed.
stage::Status RunImport(stage::Context& ctx,
                        const stage::BeforeStep& before = nullptr);

}  // namespace wos

#endif  // AFFILNET_WOS_PIPELINE_H_
