/*
 * Runs a stage's steps in order, taking at its turn the work of a step that already ran on a
 * thread of its own.
 */
#include "stage/steps.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "stage/run_ahead.h"

namespace stage {

Status RunSteps(Context& ctx, std::string_view stage,
                std::span<const Step> steps, const BeforeStep& before) {
  const int count = static_cast<int>(steps.size());
  for (const Step& step : steps) {
    for (std::string_view name : step.rewrites) {
      ctx.fs.KeepInMemory(std::string(internal::FileOf(name)));
    }
  }
  // The steps running ahead, by number; each is waited for, and its files
  // put back, when the stage ends before its turn.
  std::vector<std::pair<int, std::unique_ptr<StepAhead>>> ahead;
  for (int number = 1; number <= count; ++number) {
    const Step& step = steps[static_cast<std::size_t>(number - 1)];
    ctx.progress.StepStarted(stage, number, count, step.title);
    if (before) before(step);
    bool taken = false;
    for (auto& [ahead_number, lane] : ahead) {
      if (ahead_number == number) taken = lane->Finish(ctx);
    }
    // Also reached when Finish returned false: the files were put back, and this second run
    // reports its failures through ctx.
    if (!taken) RETURN_IF_ERROR(step.run(ctx));
    // Needed for a taken step too, as its own clear all closed only the work areas of its thread's
    // context.
    if (step.clear_all_after) RETURN_IF_ERROR(ClearAll(ctx));
    for (int later = number + 1; later <= count; ++later) {
      const Step& next = steps[static_cast<std::size_t>(later - 1)];
      if (next.ahead_after != step.title) continue;
      // On the heap because the running thread holds this object's address, which must stay put
      // when the vector grows.
      auto lane = std::make_unique<StepAhead>();
      if (lane->Start(ctx, next)) ahead.emplace_back(later, std::move(lane));
    }
  }
  return Status();
}

}  // namespace stage
