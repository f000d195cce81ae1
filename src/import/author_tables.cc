#include "import/steps.h"

namespace import {

// Not built yet: does nothing.
Status BuildAuthorTables(Context&) { return Status(); }

}  // namespace import
