#include "import/steps.h"

namespace import {

// Not built yet: does nothing.
Status BuildCategoryProfile(Context&) { return Status(); }

}  // namespace import
