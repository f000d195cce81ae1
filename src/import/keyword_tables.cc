#include "import/steps.h"

namespace import {

// Not built yet: does nothing.
Status BuildKeywordTables(Context&) { return Status(); }

}  // namespace import
