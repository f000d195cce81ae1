// What the converter's fuzz targets share: the fuzzed bytes as an input
// read in pieces of changing size, so that line ends, quotes, surrogates
// and buffer boundaries fall across reads; and the checks that every
// record a reader hands on must pass, whatever the bytes.
#ifndef AFFILNET_FUZZ_CONVERT_FUZZ_H_
#define AFFILNET_FUZZ_CONVERT_FUZZ_H_

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/dedup.h"
#include "convert/input.h"
#include "convert/record.h"
#include "convert/writer.h"

namespace convert_fuzz {

inline constexpr std::size_t kMaxInput = 1 << 20;

// Reads 1 to `most_per_read` bytes a call, the number changing with the
// position.
class BytesInput : public convert::Input {
 public:
  BytesInput(const std::uint8_t* data, std::size_t size,
             std::size_t most_per_read)
      : data_(data), size_(size), most_(most_per_read) {}
  core::Status Read(char* buf, std::size_t n, std::size_t* got) override {
    *got = std::min<std::size_t>({n, size_ - at_, 1 + at_ % most_});
    std::memcpy(buf, data_ + at_, *got);
    at_ += *got;
    return core::Status();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t most_;
  std::size_t at_ = 0;
};

// A record of fields (not passed-through bytes), numbered in file order,
// whose fields carry two-character tags and no empty value, and which lays
// out as tagged lines that end with ER; its duplicate keys can be made.
inline void CheckRecord(const convert::Record& record, std::uint64_t ordinal) {
  if (record.ordinal != ordinal || !record.raw.empty()) std::abort();
  for (const convert::Field& field : record.fields) {
    if (field.tag.size() != 2 || field.lines.empty()) std::abort();
    for (const std::string& line : field.lines) {
      if (line.empty()) std::abort();
    }
  }
  const std::string text = convert::LayOut(record);
  if (text.size() < 3 || text.compare(text.size() - 3, 3, "ER\n") != 0) {
    std::abort();
  }
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line(text.data() + start, end - start);
    if (line.find('\r') != std::string_view::npos) std::abort();
    if (line != "ER" && (line.size() < 4 || line[2] != ' ')) std::abort();
    start = end + 1;
  }
  (void)convert::FactsOf(record);
}

}  // namespace convert_fuzz

#endif  // AFFILNET_FUZZ_CONVERT_FUZZ_H_
