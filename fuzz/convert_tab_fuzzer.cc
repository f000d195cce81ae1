// The tab-delimited reader on arbitrary bytes (UTF-16 ones through the
// UTF-16 layer, as the program reads them): it must never crash, and every
// record it gives must lay out as tagged lines that end with ER.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "convert/dedup.h"
#include "convert/readers.h"
#include "convert/sniff.h"
#include "convert/writer.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

// Small pieces, so that line ends and surrogates fall across reads.
class BytesInput : public convert::Input {
 public:
  BytesInput(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}
  core::Status Read(char* buf, std::size_t n, std::size_t* got) override {
    *got = std::min<std::size_t>({n, size_ - pos_, 1 + pos_ % 61});
    std::memcpy(buf, data_ + pos_, *got);
    pos_ += *got;
    return core::Status();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void CheckLayout(const std::string& text) {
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > kMaxInput) return 0;
  std::unique_ptr<convert::Input> input =
      std::make_unique<BytesInput>(data, size);
  if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) ||
                    (data[0] == 0xFE && data[1] == 0xFF))) {
    input = convert::Utf16Input(std::move(input), data[0] == 0xFE);
  }
  convert::ReadContext context;
  context.path = "fuzz.txt";
  std::uint64_t expected = 0;
  const core::Status status =
      convert::ReadWosTab(*input, context, [&](convert::Record&& record) {
        if (record.ordinal != ++expected || !record.raw.empty()) std::abort();
        for (const convert::Field& field : record.fields) {
          if (field.tag.size() != 2 || field.lines.empty()) std::abort();
          for (const std::string& line : field.lines) {
            if (line.empty()) std::abort();
          }
        }
        CheckLayout(convert::LayOut(record));
        (void)convert::FactsOf(record);
        return core::Status();
      });
  if (!status.ok() && status.error().file_name.empty()) std::abort();
  return 0;
}
