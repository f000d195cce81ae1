// Placeholder until the input layer lands.
#include "convert/input.h"

#include <cerrno>

#include "convert/convert_errors.h"

namespace convert {

core::Status OpenFileInput(const std::string& path, std::unique_ptr<Input>*) {
  return core::Status::Fail(errors::Input(path, "cannot open", ENOSYS));
}

}  // namespace convert
