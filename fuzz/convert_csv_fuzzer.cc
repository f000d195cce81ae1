// The Scopus CSV reader on arbitrary bytes: it must never crash, every
// record it gives must pass the shared checks, and a failure must name the
// file. The name functions run on the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/readers.h"
#include "convert/wos_names.h"
#include "convert_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > convert_fuzz::kMaxInput) return 0;
  convert_fuzz::BytesInput input(data, size, 61);
  const std::string_view text(reinterpret_cast<const char*>(data),
                              std::min<std::size_t>(size, 4096));
  (void)convert::AffiliationToAddress(text, size % 2 == 0);
  (void)convert::WosStyleName(text);
  (void)convert::WosCountry(text);
  convert::ReadContext context;
  context.path = "fuzz.csv";
  context.note = [](const std::string&) {};
  std::uint64_t ordinal = 0;
  const core::Status status =
      convert::ReadScopusCsv(input, context, [&](convert::Record&& record) {
        convert_fuzz::CheckRecord(record, ++ordinal);
        return core::Status();
      });
  if (!status.ok() && status.error().file_name.empty()) std::abort();
  return 0;
}
