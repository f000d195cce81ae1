// Input formats recognised from their first bytes, never from file names:
// a gzip stream is inflated and a UTF-16 text (with its BOM) turned into
// UTF-8, and then the bytes are looked at again.
#ifndef AFFILNET_CONVERT_SNIFF_H_
#define AFFILNET_CONVERT_SNIFF_H_

#include <memory>
#include <string>
#include <string_view>

#include "convert/input.h"
#include "core/status.h"

namespace convert {

enum class Format { kWosPlain, kWosTab, kScopusCsv, kOpenAlex };

// "WoS plain text", "WoS tab-delimited", "Scopus CSV", "OpenAlex JSON".
const char* FormatName(Format format);

// What the first bytes of a file (BOM and gzip already taken off) are:
// true with the format, or false with what the bytes look like ("HTML",
// "a BibTeX file", ...) for the message.
bool SniffFormat(std::string_view head, Format* format,
                 std::string* looks_like);

struct OpenedInput {
  Format format = Format::kWosPlain;
  std::string layers;            // "", "gzip", "UTF-16 LE", "gzip, UTF-16 BE"
  std::unique_ptr<Input> input;  // from the first byte, layers undone
};

// Opens `path`, undoes its layers and recognises its format; a file in no
// known format fails with errors::UnknownFormat.
core::Status OpenInputFile(const std::string& path, OpenedInput* opened);

// The bytes of `input`, with `head` (already read from it) in front.
std::unique_ptr<Input> PrefixInput(std::string head,
                                   std::unique_ptr<Input> input);
// The UTF-8 text of the UTF-16 stream that `input` yields, its BOM (FF FE
// or FE FF) dropped; an unpaired surrogate or an odd last byte is U+FFFD.
std::unique_ptr<Input> Utf16Input(std::unique_ptr<Input> input,
                                  bool big_endian);

}  // namespace convert

#endif  // AFFILNET_CONVERT_SNIFF_H_
