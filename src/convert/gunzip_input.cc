// Placeholder until the gzip layer lands.
#include "convert/input.h"

namespace convert {

std::unique_ptr<Input> GunzipInput(std::unique_ptr<Input> raw,
                                   const std::string&) {
  return raw;
}

}  // namespace convert
