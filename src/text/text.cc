#include "text/text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {

std::string_view Substr(std::string_view s, std::int64_t start) {
  return Substr(s, start, static_cast<std::int64_t>(s.size()));
}

std::string_view Substr(std::string_view s, std::int64_t start,
                        std::int64_t count) {
  const auto size = static_cast<std::int64_t>(s.size());
  if (start == 0) start = 1;
  if (start < 0) {
    // With 5 bytes, -2 becomes 4, the last two bytes; -9 becomes -3 and is raised to 1.
    start = size + start + 1;
    if (start < 1) start = 1;
  }
  if (start > size || count <= 0) return std::string_view();
  std::int64_t available = size - start + 1;
  return s.substr(static_cast<std::size_t>(start - 1),
                  static_cast<std::size_t>(std::min(count, available)));
}

namespace {

// The search for a string calls a compare at every place its first byte
// occurs, and the needles here are mostly one byte or a few. One byte is
// looked for as a byte; a few are compared in place, byte by byte, where
// the first one occurs.
std::size_t Find(std::string_view s, std::string_view needle) {
  constexpr std::size_t kShort = 8;
  if (needle.size() == 1) return s.find(needle[0]);
  if (needle.size() > kShort || needle.size() > s.size()) {
    return s.find(needle);
  }
  const char* data = s.data();
  const std::size_t last = s.size() - needle.size();  // the last place
  std::size_t at = 0;
  while (at <= last) {
    const void* hit = std::memchr(data + at, needle[0], last - at + 1);
    if (hit == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    std::size_t i = 1;
    while (i < needle.size() && data[at + i] == needle[i]) ++i;
    if (i == needle.size()) return at;
    ++at;
  }
  return std::string_view::npos;
}

}  // namespace

std::int64_t At(std::string_view needle, std::string_view s) {
  if (needle.empty() || needle.size() > s.size()) return 0;
  std::size_t pos = Find(s, needle);
  return pos == std::string_view::npos ? 0 : static_cast<std::int64_t>(pos) + 1;
}

std::int64_t Rat(std::string_view needle, std::string_view s) {
  if (needle.empty() || needle.size() > s.size()) return 0;
  // As in Find: rfind of a string compares at every place from the end.
  std::size_t pos = needle.size() == 1 ? s.rfind(needle[0]) : s.rfind(needle);
  return pos == std::string_view::npos ? 0 : static_cast<std::int64_t>(pos) + 1;
}

std::string_view Trim(std::string_view s) {
  std::size_t end = s.size();
#if defined(__SSE2__)
  // Stored fields are mostly padding: look at 16 bytes at a time, and take
  // the last byte that is not a blank among them at once.
  const __m128i blanks = _mm_set1_epi8(' ');
  while (end >= 16) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + end - 16));
    const auto others = ~static_cast<std::uint32_t>(
                            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blanks))) &
                        0xFFFFu;
    if (others != 0) {
      return s.substr(0, end - 16 + (32 - std::countl_zero(others)));
    }
    end -= 16;
  }
#endif
  // Else, and for the rest: eight at a time, then byte by byte.
  constexpr std::uint64_t kBlanks = 0x2020202020202020;
  while (end >= 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + end - 8, 8);
    if (word != kBlanks) break;
    end -= 8;
  }
  while (end > 0 && s[end - 1] == ' ') --end;
  return s.substr(0, end);
}

std::string_view Ltrim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size() && (s[begin] == ' ' || s[begin] == '\t' ||
                              s[begin] == '\n' || s[begin] == '\r')) {
    ++begin;
  }
  return s.substr(begin);
}

void UpperInPlace(std::string& s) {
  for (char& c : s) c = UpperByte(c);
}

void LowerInPlace(std::string& s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

std::string Upper(std::string_view s) {
  std::string out(s);
  UpperInPlace(out);
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  LowerInPlace(out);
  return out;
}

std::string Strtran(std::string_view s, std::string_view find,
                    std::string_view repl) {
  // An empty find would match at pos without advancing it, so the loop would never end.
  if (find.empty() || find.size() > s.size()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = s.find(find, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(repl);
    // Resuming after the whole match turns "aaa" with "aa" -> "b" into "ba".
    pos = hit + find.size();
  }
  out.append(s.substr(pos));
  return out;
}

std::string Space(std::int64_t n) {
  return n <= 0 ? std::string() : std::string(static_cast<std::size_t>(n), ' ');
}

int Compare(std::string_view a, std::string_view b) {
  // Tested before a, so two empty texts are equal.
  if (b.empty()) return 0;
  if (a.empty()) return -1;
  std::size_t n = std::min(a.size(), b.size());
  int c = std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0 ? -1 : 1;
  // Not symmetric: "ABC" against "AB" gives 0, "AB" against "ABC" gives -1.
  return a.size() >= b.size() ? 0 : -1;
}

bool Contains(std::string_view a, std::string_view b) {
  return !a.empty() && Find(b, a) != std::string_view::npos;
}

bool GreaterThanBlank(std::string_view trimmed) {
  // The cast keeps bytes from 0x80 up above the blank where char is signed.
  return !trimmed.empty() && static_cast<unsigned char>(trimmed[0]) > 0x20;
}

}  // namespace text
