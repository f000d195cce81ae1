#include "stage/steps.h"

#include "stage/run_ahead.h"

namespace stage {

Status RunSteps(Context& ctx, std::string_view stage,
                std::span<const Step> steps, const BeforeStep& before) {
  const int count = static_cast<int>(steps.size());
  // One step at most runs ahead at a time; it is waited for, and its files
  // put back, when the stage ends before its turn.
  StepAhead ahead;
  int ahead_step = 0;  // its number, 0: none
  for (int number = 1; number <= count; ++number) {
    const Step& step = steps[static_cast<std::size_t>(number - 1)];
    ctx.progress.StepStarted(stage, number, count, step.title);
    if (before) before(step);
    if (number != ahead_step || !ahead.Finish(ctx)) {
      RETURN_IF_ERROR(step.run(ctx));
    }
    if (step.clear_all_after) RETURN_IF_ERROR(ClearAll(ctx));
    if (ahead_step > number) continue;
    for (int later = number + 1; later <= count; ++later) {
      if (steps[static_cast<std::size_t>(later - 1)].ahead_after == step.run &&
          ahead.Start(ctx, steps[static_cast<std::size_t>(later - 1)])) {
        ahead_step = later;
        break;
      }
    }
  }
  return Status();
}

}  // namespace stage
