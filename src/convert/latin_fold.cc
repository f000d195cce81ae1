/*
 * Walks the text one UTF-8 sequence at a time and builds a folded copy. ASCII bytes are copied
 * directly; for other bytes Decode gives a code point, which is looked up in Special and then in
 * kLatin. What neither maps keeps its original bytes, apart from one code point that is dropped.
 */
#include "convert/latin_fold.h"

#include <cstdint>

namespace convert {
namespace {

// U+00C0 to U+017F, one plain letter each; '?' marks the few that fold to
// two letters or to none (handled below).
constexpr std::string_view kLatin =
    "AAAAAA?CEEEEIIIIDNOOOOO?OUUUUY??aaaaaa?ceeeeiiiidnooooo?ouuuuy?y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLl"
    "NnNnNnnNnOoOoOo??RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// Decodes the UTF-8 sequence at text[*i]; -1 for a malformed one.
std::int32_t Decode(std::string_view text, std::size_t* i, std::size_t* len) {
  const auto b = static_cast<unsigned char>(text[*i]);
  int n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  // A stray continuation byte (0x80 to 0xBF) has n == 0; a sequence cut off by the end of the text
  // is refused before its missing bytes are read.
  if (n == 0 || *i + n > text.size()) return -1;
  // Keeps the lead byte's payload bits: for C3 A9 the mask is 0x1F, which leaves 3, and (3 << 6) |
  // 0x29 gives 0xE9.
  std::int32_t cp = b & (0x3F >> (n - 1));
  for (int k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(text[*i + k]);
    if ((c & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (c & 0x3F);
  }
  *len = static_cast<std::size_t>(n);
  return cp;
}

const char* Special(std::int32_t cp) {
  switch (cp) {
    case 0xC6:
      return "AE";
    case 0xE6:
      return "ae";
    case 0xDE:
      return "Th";
    case 0xFE:
      return "th";
    case 0xDF:
      return "ss";
    case 0x152:
      return "OE";
    case 0x153:
      return "oe";
    case 0xD7:
      return "x";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
      return "-";
    case 0x2018:
    case 0x2019:
    case 0x201B:
    case 0x2032:
    case 0x02BC:
      return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
      return "\"";
    case 0xA0:
    case 0x2009:
    case 0x202F:
      return " ";
    default:
      return nullptr;
  }
}

}  // namespace

std::string LatinFold(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += utf8[i++];
      continue;
    }
    std::size_t len = 1;
    const std::int32_t cp = Decode(utf8, &i, &len);
    if (cp < 0) {  // not UTF-8: keep the byte
      // Steps over one byte only, so a valid sequence right after a damaged one is still folded.
      out += utf8[i++];
      continue;
    }
    if (const char* s = Special(cp)) {
      out += s;
    } else if (cp >= 0xC0 && cp < 0x180 && kLatin[cp - 0xC0] != '?') {
      // 0xE9 becomes index 41, an 'e'.
      out += kLatin[cp - 0xC0];
    } else if (cp == 0xF7) {
      // "÷" has no letter; drop it
    } else {
      out.append(utf8.substr(i, len));
    }
    i += len;
  }
  return out;
}

}  // namespace convert
