#include "stage/steps.h"

namespace stage {

Status RunSteps(Context& ctx, std::span<const Step> steps,
                const BeforeStep& before) {
  for (const Step& step : steps) {
    if (before) before(step);
    RETURN_IF_ERROR(step.run(ctx));
    if (step.clear_all_after) RETURN_IF_ERROR(ClearAll(ctx));
  }
  return Status();
}

}  // namespace stage
