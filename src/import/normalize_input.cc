#include "import/steps.h"

namespace import {

// Not built yet: does nothing.
Status NormalizeInput(Context&) { return Status(); }

}  // namespace import
