#include "app/run.h"

namespace app {

int Run() { return 0; }

}  // namespace app
