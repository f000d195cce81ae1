#include "import/steps.h"

namespace import {

// Not built yet: does nothing.
Status LoadTaggedLines(Context&) { return Status(); }

}  // namespace import
