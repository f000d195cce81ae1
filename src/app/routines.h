// MAIN, the run from the first screen to the network files, and ISI, the
// import of data.txt into tables: the screens and questions around the two
// stages, whose steps run from their own tables (wos/pipeline.h,
// network/pipeline.h) with what the screen shows before each step. Each
// step number is what a "Called from" line shows when the user quits
// during that step.
#ifndef AFFILNET_APP_ROUTINES_H_
#define AFFILNET_APP_ROUTINES_H_

#include "app/console.h"
#include "core/status.h"
#include "stage/context.h"

namespace app {

// Locks the directory first (ctx.fs.LockDirectory; a lock held by another
// program is reported, Retry tries again), then works with it as its own.
// Returns OK after a normal run (exit status 0) and a quit Status when the
// user quit from an error report.
core::Status Main(Console& console, stage::Context& ctx);

// The import: introduction, the check for data.txt with its retry prompt,
// then every import step in order, each under its own step number.
core::Status Isi(Console& console, stage::Context& ctx);

}  // namespace app

#endif  // AFFILNET_APP_ROUTINES_H_
