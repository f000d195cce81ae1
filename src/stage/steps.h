// A stage as a table of steps run in order: the import and the network
// stage each keep their own table and run it through RunSteps. The caller
// sees every step just before it runs (to show something on the screen, or
// to record the step on the call stack); the steps themselves know nothing
// of the screen.
#ifndef AFFILNET_STAGE_STEPS_H_
#define AFFILNET_STAGE_STEPS_H_

#include <functional>
#include <span>
#include <string_view>

#include "stage/context.h"

namespace stage {

struct Step {
  // What the step does, as the progress row names it (a few words).
  const char* title;
  // The step number that a "Called from" line shows for the routine that
  // runs the stage while this step is at work; 0 when it shows none.
  int line;
  Status (*run)(Context&);
  // A clear all follows the step.
  bool clear_all_after;
  // May run ahead of its turn (run_ahead.h) once the step whose `run` this
  // is has run, beside the steps after that one; null: only in turn. Such
  // a step reads nothing those steps change: where they write other fields
  // of a table it reads, the bytes of the fields it reads are the same
  // before and after, so that it reads them right from the file whatever
  // has reached it. It writes only the files in `ahead_writes`
  // (null-terminated), which those steps do not touch, and leaves no work
  // area open.
  Status (*ahead_after)(Context&) = nullptr;
  const char* const* ahead_writes = nullptr;
};

// Called with each step just before it runs.
using BeforeStep = std::function<void(const Step&)>;

// Runs `steps`, the steps of `stage` ("Import", "Network"), in order: each
// is announced to ctx.progress, shown to `before` (when given), run, and
// followed by a clear all where it asks for one. Returns OK when every
// step succeeded, else the first failed status (a quit) unchanged; no
// later step runs. A step that may run ahead is started once the step it
// waits for has run, when ctx has a file system for it; at its turn its
// work is taken when it ran through, else it runs in turn as ever.
Status RunSteps(Context& ctx, std::string_view stage,
                std::span<const Step> steps,
                const BeforeStep& before = nullptr);

}  // namespace stage

#endif  // AFFILNET_STAGE_STEPS_H_
