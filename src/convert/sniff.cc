/*
 * Picks a reader for an input by looking at the bytes it starts with. OpenInputFile reads a head
 * of up to 64 KB, and where that shows gzip or a UTF-16 mark it wraps the source in a decoder and
 * reads a new head from there. Each head taken is put back in front by PrefixInput, so the reader
 * still gets the stream from its first byte. The wrappers form a chain in which each owns the one
 * below. SniffFormat judges the last head, after both layers are off.
 */
#include "convert/sniff.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "convert/convert_errors.h"

namespace convert {
namespace {

// Enough to hold a header row of every layout (a tab-delimited header is
// under 1 KB, a Scopus header under 2 KB).
constexpr std::size_t kHeadBytes = 64 * 1024;

// A single Read never mixes head and rest: with 10 head bytes left and n = 64 it returns 10.
// Callers must therefore loop, as ReadHead does, and take only a count of 0 as the end.
class Prefixed : public Input {
 public:
  Prefixed(std::string head, std::unique_ptr<Input> rest)
      : head_(std::move(head)), rest_(std::move(rest)) {}
  core::Status Read(char* buf, std::size_t n, std::size_t* got) override {
    if (pos_ < head_.size()) {
      *got = std::min(n, head_.size() - pos_);
      std::memcpy(buf, head_.data() + pos_, *got);
      pos_ += *got;
      return core::Status();
    }
    return rest_->Read(buf, n, got);
  }

 private:
  std::string head_;
  std::size_t pos_ = 0;
  std::unique_ptr<Input> rest_;
};

// U+20AC, for example, becomes E2 82 AC. Surrogates are not checked here; Utf16::Fill replaces
// unpaired ones before it calls.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Raw bytes gather in in_, the decoded text in out_, which is refilled only once out_pos_ has
// reached its end.
class Utf16 : public Input {
 public:
  Utf16(std::unique_ptr<Input> raw, bool big_endian)
      : raw_(std::move(raw)), big_(big_endian) {}

  // The loop is needed because a Fill may give no text before the end, as when a piece holds only
  // the BOM. Returning 0 then would look like the end of the stream.
  core::Status Read(char* buf, std::size_t n, std::size_t* got) override {
    while (out_pos_ == out_.size() && !end_) RETURN_IF_ERROR(Fill());
    *got = std::min(n, out_.size() - out_pos_);
    std::memcpy(buf, out_.data() + out_pos_, *got);
    out_pos_ += *got;
    return core::Status();
  }

 private:
  core::Status Fill() {
    out_.clear();
    out_pos_ = 0;
    std::size_t got = 0;
    // The bytes left over from the last piece, at most three, stay at the front and new ones are
    // read in behind them.
    in_.resize(carry_ + kPiece);
    RETURN_IF_ERROR(raw_->Read(in_.data() + carry_, kPiece, &got));
    const std::size_t have = carry_ + got;
    std::size_t i = 0;
    auto unit = [&](std::size_t at) {
      const auto a = static_cast<unsigned char>(in_[at]);
      const auto b = static_cast<unsigned char>(in_[at + 1]);
      return static_cast<char16_t>(big_ ? (a << 8 | b) : (b << 8 | a));
    };
    while (i + 2 <= have) {
      const char16_t u = unit(i);
      // Only the very first unit can be a BOM; a later FEFF is kept as text.
      if (first_) {
        first_ = false;
        if (u == 0xFEFF) {
          i += 2;
          continue;
        }
      }
      if (u >= 0xD800 && u < 0xDC00) {
        if (i + 4 > have) {
          if (got != 0) break;  // the low half is in the next piece
          AppendUtf8(0xFFFD, &out_);
          i += 2;
          continue;
        }
        const char16_t low = unit(i + 2);
        if (low >= 0xDC00 && low < 0xE000) {
          // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
          AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), &out_);
          i += 4;
        } else {
          // Only the high half is used up, so the unit after it is looked at again as a character
          // of its own.
          AppendUtf8(0xFFFD, &out_);
          i += 2;
        }
        continue;
      }
      AppendUtf8(u >= 0xDC00 && u < 0xE000 ? 0xFFFD : u, &out_);
      i += 2;
    }
    carry_ = have - i;
    std::memmove(in_.data(), in_.data() + i, carry_);
    if (got == 0) {
      if (carry_ != 0) AppendUtf8(0xFFFD, &out_);  // an odd last byte
      carry_ = 0;
      end_ = true;
    }
    return core::Status();
  }

  static constexpr std::size_t kPiece = 1 << 20;
  std::unique_ptr<Input> raw_;
  bool big_;
  bool first_ = true;
  bool end_ = false;
  std::string in_;
  std::size_t carry_ = 0;
  std::string out_;
  std::size_t out_pos_ = 0;
};

core::Status ReadHead(Input& input, std::string* head) {
  head->resize(kHeadBytes);
  std::size_t have = 0;
  // Read may return less than asked for, so this goes on until the head is full or the input ends.
  while (have < kHeadBytes) {
    std::size_t got = 0;
    RETURN_IF_ERROR(input.Read(head->data() + have, kHeadBytes - have, &got));
    if (got == 0) break;
    have += got;
  }
  head->resize(have);
  return core::Status();
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The first line, without its line end.
std::string_view FirstLine(std::string_view text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

// Fields of a delimited line, quotes honoured.
int CountOutsideQuotes(std::string_view line, char delimiter) {
  // This counts delimiters, not fields: a,"b,c",d gives 2. A doubled quote flips the state twice
  // and so changes nothing.
  int count = 0;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == delimiter && !quoted) ++count;
  }
  return count;
}

bool IsPlainTag(std::string_view line, std::string_view tag) {
  // The tag must have two letters, which is what makes line[2] the character after it.
  return StartsWith(line, tag) &&
         (line.size() == 2 || line[2] == ' ' || line[2] == '\t');
}

}  // namespace

const char* FormatName(Format format) {
  switch (format) {
    case Format::kWosPlain:
      return "WoS plain text";
    case Format::kWosTab:
      return "WoS tab-delimited";
    case Format::kScopusCsv:
      return "Scopus CSV";
    case Format::kOpenAlex:
      return "OpenAlex JSON";
  }
  return "";
}

bool SniffFormat(std::string_view head, Format* format,
                 std::string* looks_like) {
  if (StartsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  const std::size_t start = head.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) {
    *looks_like = head.empty() ? "an empty file" : "a file of blank lines";
    return false;
  }
  const std::string_view text = head.substr(start);
  const std::string_view line = FirstLine(text);
  if (IsPlainTag(line, "FN") || IsPlainTag(line, "VR") ||
      IsPlainTag(line, "PT")) {
    // A tab after the tag is the header row of the tab-delimited layout.
    *format = line.size() > 2 && line[2] == '\t' ? Format::kWosTab
                                                 : Format::kWosPlain;
    return true;
  }
  if (StartsWith(line, "Publication Type\t")) {
    *format = Format::kWosTab;
    return true;
  }
  if (text[0] == '{' || text[0] == '[') {
    *format = Format::kOpenAlex;
    return true;
  }
  // File signatures are matched on head, not on text, as they count only at the very start.
  if (StartsWith(head, "PK\x03\x04")) {
    const bool office = head.find("xl/") != std::string_view::npos ||
                        head.find("content.xml") != std::string_view::npos ||
                        head.find("[Content_Types]") != std::string_view::npos;
    *looks_like = office ? "a spreadsheet" : "a zip archive";
    return false;
  }
  if (StartsWith(head, "\xD0\xCF\x11\xE0")) {
    *looks_like = "a spreadsheet";
    return false;
  }
  // OpenInputFile has taken one gzip layer off before it asks, so a second one is met here.
  if (StartsWith(head, "\x1F\x8B")) {
    *looks_like = "a gzip stream inside a gzip stream";
    return false;
  }
  if (StartsWith(head, "%PDF")) {
    *looks_like = "a PDF file";
    return false;
  }
  const std::string lower = Lower(text.substr(0, 1024));
  if (text[0] == '<') {
    *looks_like = lower.find("<html") != std::string::npos ||
                          lower.find("<!doctype html") != std::string::npos
                      ? "HTML"
                      : "XML";
    return false;
  }
  if (text[0] == '@') {
    *looks_like = "a BibTeX file";
    return false;
  }
  if (StartsWith(line, "TY  -")) {
    *looks_like = "a RIS file";
    return false;
  }
  // Plain English in UTF-16 has a zero in every other byte: 2048 in a sample of 4096, and 3 * 2048
  // > 4096. Fewer zeros, up to a third, count as binary.
  std::size_t zeros = 0;
  for (char c : head.substr(0, 4096)) zeros += c == '\0';
  if (zeros > 0) {
    const std::size_t sample = std::min<std::size_t>(head.size(), 4096);
    *looks_like = zeros * 3 > sample ? "a UTF-16 text" : "binary data";
    return false;
  }
  // Three delimiters mean at least four columns, which keeps a sentence with a comma or two from
  // passing as CSV.
  if (line.find('\t') == std::string_view::npos &&
      (CountOutsideQuotes(line, ',') >= 3 ||
       CountOutsideQuotes(line, ';') >= 3)) {
    *format = Format::kScopusCsv;
    return true;
  }
  *looks_like = "a text of no known layout";
  return false;
}

std::unique_ptr<Input> PrefixInput(std::string head,
                                   std::unique_ptr<Input> input) {
  return std::make_unique<Prefixed>(std::move(head), std::move(input));
}

std::unique_ptr<Input> Utf16Input(std::unique_ptr<Input> input,
                                  bool big_endian) {
  return std::make_unique<Utf16>(std::move(input), big_endian);
}

core::Status OpenInputFile(const std::string& path, OpenedInput* opened) {
  std::unique_ptr<Input> input;
  RETURN_IF_ERROR(OpenFileInput(path, &input));
  std::string head;
  RETURN_IF_ERROR(ReadHead(*input, &head));
  std::string layers;
  auto add_layer = [&](const char* name) {
    if (!layers.empty()) layers += ", ";
    layers += name;
  };
  if (StartsWith(head, "\x1F\x8B")) {
    input = GunzipInput(PrefixInput(std::move(head), std::move(input)), path);
    RETURN_IF_ERROR(ReadHead(*input, &head));
    add_layer("gzip");
  }
  bool utf16 = false;
  if (StartsWith(head, "\xFF\xFE") || StartsWith(head, "\xFE\xFF")) {
    // The byte order is read before head is moved away in the next statement.
    const bool big = head[0] == '\xFE';
    input = Utf16Input(PrefixInput(std::move(head), std::move(input)), big);
    RETURN_IF_ERROR(ReadHead(*input, &head));
    add_layer(big ? "UTF-16 BE" : "UTF-16 LE");
    utf16 = true;
  }
  Format format;
  std::string looks_like;
  if (!SniffFormat(head, &format, &looks_like)) {
    // The sniffer saw the decoded text, so its answer is replaced by what the file itself holds.
    if (utf16) looks_like = "a UTF-16 text";
    return core::Status::Fail(errors::UnknownFormat(path, looks_like));
  }
  // opened is written only on success; after a failure it is as the caller left it.
  opened->format = format;
  opened->layers = layers;
  opened->input = PrefixInput(std::move(head), std::move(input));
  return core::Status();
}

}  // namespace convert
