/*
 * Decodes UTF-8 one character at a time and writes text into HTML and JSON. CharacterLength alone
 * decides what is well formed: FirstInvalidUtf8 stops where it first refuses, while DisplayText
 * replaces what it refuses and goes on. The two escapers decode nothing; they go through the text
 * byte by byte, expect valid UTF-8 and only append to *out.
 */
#include "report/base/html_text.h"

#include <cstdint>

namespace report {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 character at the start of `s`, or 0
// when it is not one; then *maximal is the length of the maximal subpart
// (at least 1), which becomes one U+FFFD.
std::size_t CharacterLength(std::string_view s, std::size_t* maximal) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
  };
  // REQUIRES: `s` is not empty. Both callers ask only while i < bytes.size().
  const std::uint8_t b0 = byte(0);
  *maximal = 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;   // no overlong forms
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;   // no overlong forms
    if (b0 == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // 80 to BF can only continue a character, C0 and C1 could only start overlong forms, and F5
    // and up would lie above U+10FFFF.
    return 0;
  }
  // Only the second byte has narrowed limits. E2 82 41 fails at i = 2, so E2 82 becomes one U+FFFD
  // and 41 is read afresh; E0 80 80 fails at i = 1 and gives three.
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t lo = i == 1 ? low : 0x80;
    const std::uint8_t hi = i == 1 ? high : 0xBF;
    // The size test comes first, so that a sequence cut off by the end of the text is never read
    // past it.
    if (i >= s.size() || byte(i) < lo || byte(i) > hi) {
      *maximal = i;
      return 0;
    }
  }
  return length;
}

}  // namespace

std::size_t FirstInvalidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t maximal = 1;
    const std::size_t length = CharacterLength(bytes.substr(i), &maximal);
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

std::string DisplayText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t maximal = 1;
    const std::size_t length = CharacterLength(bytes.substr(i), &maximal);
    if (length == 0) {
      out += kReplacement;
      // At least 1, so the loop moves on after every bad byte.
      i += maximal;
      continue;
    }
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    if (length == 1 && ((c < 0x20 && c != '\t') || c == 0x7F)) {
      out += kReplacement;
    } else {
      out.append(bytes.substr(i, length));
    }
    i += length;
  }
  return out;
}

// Bytewise is enough: in UTF-8 no byte of a multi-byte character equals an ASCII one.
void AppendHtml(std::string_view text, std::string* out) {
  for (char c : text) {
    switch (c) {
      case '&':
        *out += "&amp;";
        break;
      case '<':
        *out += "&lt;";
        break;
      case '>':
        *out += "&gt;";
        break;
      case '"':
        *out += "&quot;";
        break;
      case '\'':
        *out += "&#39;";
        break;
      default:
        *out += c;
    }
  }
}

void AppendJsonString(std::string_view text, std::string* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      *out += "\\u00";
      *out += kHex[c >> 4];
      *out += kHex[c & 0xF];
    } else if (c == 0xE2 && i + 2 < text.size() &&
               static_cast<std::uint8_t>(text[i + 1]) == 0x80 &&
               (static_cast<std::uint8_t>(text[i + 2]) == 0xA8 ||
                static_cast<std::uint8_t>(text[i + 2]) == 0xA9)) {
      *out += static_cast<std::uint8_t>(text[i + 2]) == 0xA8 ? "\\u2028"
                                                             : "\\u2029";
      // The loop's own ++i passes the third byte.
      i += 2;
    } else {
      *out += static_cast<char>(c);
    }
  }
  *out += '"';
}

}  // namespace report
