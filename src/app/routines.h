// MAIN, the run from the first screen to the network files, and ISI, the
// import of data.txt into tables. Both are straight sequences of screen,
// file and stage steps; each step number is what a "Called from" line
// shows when the user quits during that step.
#ifndef AFFILNET_APP_ROUTINES_H_
#define AFFILNET_APP_ROUTINES_H_

#include "app/console.h"
#include "core/status.h"
#include "import/context.h"

namespace app {

// Locks the directory first (ctx.fs.LockDirectory; a lock held by another
// program is reported, Retry tries again), then works with it as its own.
// Returns OK after a normal run (exit status 0) and a quit Status when the
// user quit from an error report.
core::Status Main(Console& console, import::Context& ctx);

// The import: introduction, the check for data.txt with its retry prompt,
// then every import step in order.
core::Status Isi(Console& console, import::Context& ctx);

// Clear all: every work area closed, the alternate file off and closed.
core::Status ClearAll(import::Context& ctx);

}  // namespace app

#endif  // AFFILNET_APP_ROUTINES_H_
