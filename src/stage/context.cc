/*
 * Closes the work areas first; when that fails, output stays untouched.
 */
#include "stage/context.h"

namespace stage {

Status ClearAll(Context& ctx) {
  RETURN_IF_ERROR(ctx.db.CloseAll());
  return ctx.out.ClearAll();
}

}  // namespace stage
