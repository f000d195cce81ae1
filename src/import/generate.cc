#include "import/steps.h"

namespace import {

// Not built yet: does nothing.
Status Generate(Context&) { return Status(); }

}  // namespace import
