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
#include "convert_fuzz.h"

namespace {

// Beyond the shared checks: one value a line, with no line end inside,
// and C1 lines that open with a bracket list of authors.
void CheckValues(const convert::Record& record) {
  for (const convert::Field& field : record.fields) {
    for (const std::string& line : field.lines) {
      if (line.find('\n') != std::string::npos ||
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
  if (size > convert_fuzz::kMaxInput) return 0;
  std::unique_ptr<convert::Input> in =
      std::make_unique<convert_fuzz::BytesInput>(data, size, 4093);
  if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b)
    in = convert::GunzipInput(std::move(in), "fuzz.gz");
  convert::ReadContext context;
  context.path = "fuzz.json";
  context.names_as_written = size % 2 == 0;
  std::uint64_t ordinal = 0;
  core::Status status =
      convert::ReadOpenAlex(*in, context, [&](convert::Record&& record) {
        convert_fuzz::CheckRecord(record, ++ordinal);
        CheckValues(record);
        return core::Status();
      });
  (void)status.ok();
  return 0;
}
