#include "import/steps.h"

namespace import {

// Not built yet: does nothing.
Status ExportAbstracts(Context&) { return Status(); }

}  // namespace import
