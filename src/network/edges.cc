#include "network/steps.h"

namespace network {

// Not built yet: does nothing.
Status AccumulateEdges(Context&) { return Status(); }

}  // namespace network
