#include "import/steps.h"

namespace import {

// Not built yet: does nothing.
Status BuildAddressTables(Context&) { return Status(); }

}  // namespace import
