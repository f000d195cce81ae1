// The text operations and comparisons that every stage uses to cut
// bibliographic text into fields. Texts are bytes: positions are 1-based,
// letter case exists for the 26 ASCII letters only, and texts order by
// unsigned byte value. The exact-comparison setting is off for the whole
// run, so `=` between texts is PrefixEqual.
#ifndef AFFILNET_TEXT_TEXT_H_
#define AFFILNET_TEXT_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// SUBSTR(s, start): s from position `start` on. start 0 counts as 1; a
// negative start counts from the end (-1 is the last byte) and is taken as 1
// when it reaches before the first byte; a start past the end gives "".
std::string_view Substr(std::string_view s, std::int64_t start);
// SUBSTR(s, start, count): at most `count` bytes; count <= 0 gives "".
std::string_view Substr(std::string_view s, std::int64_t start,
                        std::int64_t count);

// AT(needle, s): 1-based position of the first occurrence, 0 when none, when
// needle is empty or longer than s.
std::int64_t At(std::string_view needle, std::string_view s);
// RAT(needle, s): where the last occurrence begins; 0 as for At.
std::int64_t Rat(std::string_view needle, std::string_view s);

// TRIM: without trailing blanks (0x20 only).
std::string_view Trim(std::string_view s);
// LTRIM: without leading blanks, tabs, LF and CR.
std::string_view Ltrim(std::string_view s);
// Only a-z (UPPER) or A-Z (LOWER) change; length is kept.
inline char UpperByte(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
void UpperInPlace(std::string& s);
void LowerInPlace(std::string& s);
// STRTRAN(s, find, repl): every occurrence of find replaced, left to right,
// without overlap and without scanning the replacement again. s unchanged
// when find is empty or longer than s.
std::string Strtran(std::string_view s, std::string_view find,
                    std::string_view repl);
// SPACE(n): n blanks; "" when n <= 0.
std::string Space(std::int64_t n);

// Text comparison with exact comparison off: compares over the shorter
// length; a shorter left side is less, a longer one equal; an empty right
// side makes any left side equal. Returns -1, 0 or 1.
int Compare(std::string_view a, std::string_view b);
// a = b: b is a prefix of a (true when b is empty).
// Inline: most calls compare a line's tag with a literal.
inline bool PrefixEqual(std::string_view a, std::string_view b) {
  return a.size() >= b.size() && a.substr(0, b.size()) == b;
}
// a == b: same length and bytes.
inline bool ExactEqual(std::string_view a, std::string_view b) {
  return a == b;
}
// a $ b: a occurs in b; false when a is empty.
bool Contains(std::string_view a, std::string_view b);
// TRIM(x) > " ": x is not empty and its first byte is above the blank.
bool GreaterThanBlank(std::string_view trimmed);

}  // namespace text

#endif  // AFFILNET_TEXT_TEXT_H_
