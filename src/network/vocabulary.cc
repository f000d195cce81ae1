#include "network/steps.h"

namespace network {

// Not built yet: does nothing.
Status BuildVocabulary(Context&) { return Status(); }

}  // namespace network
