#include "import/steps.h"

namespace import {

// Not built yet: does nothing.
Status BuildCitedReferences(Context&) { return Status(); }

}  // namespace import
