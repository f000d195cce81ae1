// The OpenAlex reader on arbitrary bytes, in memory (through the gzip layer
// when the bytes open with its magic): it must never crash, and whatever it
// accepts must be records that the tagged layout can hold: one value a
// line, no line ends inside, and C1 lines that open with a bracket list.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "convert/input.h"
#include "convert/readers.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

class BytesInput : public convert::Input {
 public:
  BytesInput(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}
  core::Status Read(char* buf, std::size_t n, std::size_t* got) override {
    // Small pieces, so that every buffer boundary is met.
    *got = std::min({n, size_ - at_, std::size_t{4093}});
    std::copy_n(data_ + at_, *got, buf);
    at_ += *got;
    return core::Status();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void Check(const convert::Record& record) {
  for (const convert::Field& field : record.fields) {
    if (field.tag.size() != 2 || field.lines.empty()) std::abort();
    for (const std::string& line : field.lines) {
      if (line.empty() || line.find('\n') != std::string::npos ||
          line.find('\r') != std::string::npos)
        std::abort();
      if (field.tag == "C1" &&
          (line[0] != '[' || line.find("] ") == std::string::npos))
        std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > kMaxInput) return 0;
  std::unique_ptr<convert::Input> in = std::make_unique<BytesInput>(data, size);
  if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b)
    in = convert::GunzipInput(std::move(in), "fuzz.gz");
  convert::ReadContext context;
  context.path = "fuzz.json";
  context.names_as_written = size % 2 == 0;
  core::Status status =
      convert::ReadOpenAlex(*in, context, [](convert::Record&& record) {
        Check(record);
        return core::Status();
      });
  (void)status.ok();
  return 0;
}
