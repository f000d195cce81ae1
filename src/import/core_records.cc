#include "import/steps.h"

namespace import {

// Not built yet: does nothing.
Status AssembleCoreRecords(Context&) { return Status(); }

}  // namespace import
