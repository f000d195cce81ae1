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
};

// Called with each step just before it runs.
using BeforeStep = std::function<void(const Step&)>;

// Runs `steps`, the steps of `stage` ("Import", "Network"), in order: each
// is announced to ctx.progress, shown to `before` (when given), run, and
// followed by a clear all where it asks for one. Returns OK when every
// step succeeded, else the first failed status (a quit) unchanged; no
// later step runs.
Status RunSteps(Context& ctx, std::string_view stage,
                std::span<const Step> steps,
                const BeforeStep& before = nullptr);

}  // namespace stage

#endif  // AFFILNET_STAGE_STEPS_H_
