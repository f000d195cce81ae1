#include "network/steps.h"

namespace network {

// Not built yet: does nothing.
Status WriteNetworkFiles(Context&) { return Status(); }

}  // namespace network
