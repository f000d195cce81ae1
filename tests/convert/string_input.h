// An Input over bytes in memory, handing out at most `piece` bytes a read,
// so that tests reach every boundary a reader must cope with.
#ifndef AFFILNET_TESTS_CONVERT_STRING_INPUT_H_
#define AFFILNET_TESTS_CONVERT_STRING_INPUT_H_

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "convert/input.h"
#include "convert/readers.h"

namespace convert::testing {

class StringInput : public Input {
 public:
  explicit StringInput(std::string bytes, std::size_t piece = 1 << 20)
      : bytes_(std::move(bytes)), piece_(piece) {}
  core::Status Read(char* buf, std::size_t n, std::size_t* got) override {
    *got = std::min({n, piece_, bytes_.size() - pos_});
    std::memcpy(buf, bytes_.data() + pos_, *got);
    pos_ += *got;
    return core::Status();
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

// Every record a reader gives for `bytes`, read `piece` bytes at a time.
template <typename Reader>
core::Status ReadAll(Reader reader, std::string bytes, std::size_t piece,
                     std::vector<Record>* records) {
  StringInput input(std::move(bytes), piece);
  ReadContext context;
  context.path = "test.txt";
  return reader(input, context, [records](Record&& record) {
    records->push_back(std::move(record));
    return core::Status();
  });
}

}  // namespace convert::testing

#endif  // AFFILNET_TESTS_CONVERT_STRING_INPUT_H_
