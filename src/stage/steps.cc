/*
 * Drives a stage from its step table. A failed step returns before its clear all, and a failed
 * clear all ends the stage too.
 */
#include "stage/steps.h"

namespace stage {

Status RunSteps(Context& ctx, std::string_view stage,
                std::span<const Step> steps, const BeforeStep& before) {
  const int count = static_cast<int>(steps.size());
  int number = 0;
  for (const Step& step : steps) {
    ctx.progress.StepStarted(stage, ++number, count, step.title);
    if (before) before(step);
    RETURN_IF_ERROR(step.run(ctx));
    if (step.clear_all_after) RETURN_IF_ERROR(ClearAll(ctx));
  }
  return Status();
}

}  // namespace stage
