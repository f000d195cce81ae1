// Placeholder until the program lands.
#include "convert/program.h"

namespace convert {

int RunConvert(const std::vector<std::string>&, std::FILE*, std::FILE* err) {
  std::fprintf(err, "%s: not built yet\n", kProgramName);
  return 2;
}

}  // namespace convert
