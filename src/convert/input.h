// The bytes of one input file, read front to back in pieces: the file as
// it is, or the bytes that its gzip stream inflates to.
#ifndef AFFILNET_CONVERT_INPUT_H_
#define AFFILNET_CONVERT_INPUT_H_

#include <cstddef>
#include <memory>
#include <string>

#include "core/status.h"

namespace convert {

class Input {
 public:
  virtual ~Input() = default;
  // Reads up to `n` bytes into `buf`; *got is 0 only at the end. A read
  // error or a damaged compressed stream is a failed status.
  virtual core::Status Read(char* buf, std::size_t n, std::size_t* got) = 0;
};

// The file at `path`, read with large sequential reads.
core::Status OpenFileInput(const std::string& path,
                           std::unique_ptr<Input>* input);
// The inflated bytes of the gzip stream (one or more members) that `raw`
// yields; a stream cut short or damaged fails with its byte offset.
std::unique_ptr<Input> GunzipInput(std::unique_ptr<Input> raw,
                                   const std::string& path);

}  // namespace convert

#endif  // AFFILNET_CONVERT_INPUT_H_
