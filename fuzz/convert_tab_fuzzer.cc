// The tab-delimited reader on arbitrary bytes (UTF-16 ones through the
// UTF-16 layer, as the program reads them): it must never crash, every
// record it gives must pass the shared checks, and a failure must name the
// file.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "convert/readers.h"
#include "convert/sniff.h"
#include "convert_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > convert_fuzz::kMaxInput) return 0;
  std::unique_ptr<convert::Input> input =
      std::make_unique<convert_fuzz::BytesInput>(data, size, 61);
  if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) ||
                    (data[0] == 0xFE && data[1] == 0xFF))) {
    input = convert::Utf16Input(std::move(input), data[0] == 0xFE);
  }
  convert::ReadContext context;
  context.path = "fuzz.txt";
  std::uint64_t ordinal = 0;
  const core::Status status =
      convert::ReadWosTab(*input, context, [&](convert::Record&& record) {
        convert_fuzz::CheckRecord(record, ++ordinal);
        return core::Status();
      });
  if (!status.ok() && status.error().file_name.empty()) std::abort();
  return 0;
}
