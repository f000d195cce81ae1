#include "text/number.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace text {
namespace {

using U128 = unsigned __int128;

// 10^0 to 10^22: every one an exact double.
constexpr double kPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Writes the decimal digits of v into a string. The digits below the top
// 64 bits' worth take 64-bit divisions, which cost far less than 128-bit.
std::string Digits(U128 v) {
  char buf[48];
  int n = 0;
  while (v > UINT64_MAX) {
    buf[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  auto low = static_cast<std::uint64_t>(v);
  do {
    buf[n++] = static_cast<char>('0' + static_cast<int>(low % 10));
    low /= 10;
  } while (low != 0);
  std::string out(static_cast<std::size_t>(n), '0');
  for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = buf[n - 1 - i];
  return out;
}

// Digits of |value| rounded half away from zero to `decimals` places, as
// one run of digits with the point implied `decimals` places from the
// right. Exact: works on the double's binary value m * 2^e.
std::string RoundedDigits(double magnitude, int decimals) {
  int exponent = 0;
  double fraction = std::frexp(magnitude, &exponent);  // magnitude = f * 2^e
  // 53-bit integer mantissa: magnitude = mantissa * 2^(exponent - 53).
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int shift = exponent - 53;
  if (shift >= 0) {
    // A whole number; glibc prints whole doubles exactly.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", magnitude);
    return std::string(buf) +
           std::string(static_cast<std::size_t>(decimals), '0');
  }
  // floor(magnitude * 10^(decimals+1)) exactly, then round on its last digit.
  U128 scaled = mantissa;
  for (int i = 0; i <= decimals; ++i) scaled *= 10;  // decimals <= 18 fits
  int right = -shift;
  U128 q = right >= 128 ? 0 : scaled >> right;
  if (q <= UINT64_MAX) {
    auto low = static_cast<std::uint64_t>(q);
    return Digits(low / 10 + (low % 10 >= 5 ? 1 : 0));
  }
  return Digits(q / 10 + (q % 10 >= 5 ? 1 : 0));
}

}  // namespace

Number Whole(std::int64_t value) {
  std::int64_t magnitude = value < 0 ? -value : value;
  return Number{static_cast<double>(value), magnitude >= 1000000000 ? 20 : 10,
                0};
}

namespace {

// Str of a whole value below 2^53 in magnitude, the common case (counts,
// record numbers): its digits, then `decimals` zeros, which is what the
// exact rounding gives, without its arithmetic and strings.
std::string WholeStr(double value, int width, int decimals) {
  const double magnitude = std::fabs(value);
  auto v = static_cast<std::uint64_t>(magnitude);
  char digits[24];
  char* begin = digits + sizeof digits;
  do {
    *--begin = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  const std::size_t integer =
      static_cast<std::size_t>(digits + sizeof digits - begin);
  const bool negative = value < 0;  // -0 shows as 0
  const std::size_t size =
      (negative ? 1 : 0) + integer +
      (decimals > 0 ? 1 + static_cast<std::size_t>(decimals) : 0);
  if (size > static_cast<std::size_t>(width)) {
    return std::string(static_cast<std::size_t>(width), '*');
  }
  std::string out(static_cast<std::size_t>(width), ' ');
  char* at = out.data() + (static_cast<std::size_t>(width) - size);
  if (negative) *at++ = '-';
  std::memcpy(at, begin, integer);
  at += integer;
  if (decimals > 0) {
    *at++ = '.';
    std::memset(at, '0', static_cast<std::size_t>(decimals));
  }
  return out;
}

}  // namespace

std::string Str(double value, int width, int decimals) {
  if (width <= 0) return std::string();
  if (decimals < 0) decimals = 0;
  if (decimals > 18 || !std::isfinite(value)) {
    return std::string(static_cast<std::size_t>(width), '*');
  }
  if (std::fabs(value) < 0x1p53 && value == std::trunc(value)) {
    return WholeStr(value, width, decimals);
  }
  const std::string digits = RoundedDigits(std::fabs(value), decimals);
  // The digits split into integer and fraction parts: an integer part of
  // zero is "0", and a fraction with fewer digits than places opens with
  // zeros. A value that rounds to zero shows no sign.
  const auto places = static_cast<std::size_t>(decimals);
  const std::size_t integer =
      digits.size() > places ? digits.size() - places : 0;
  const bool minus =
      std::signbit(value) && digits.find_first_not_of('0') != std::string::npos;
  const std::size_t size = (minus ? 1 : 0) + std::max<std::size_t>(integer, 1) +
                           (places > 0 ? 1 + places : 0);
  if (size > static_cast<std::size_t>(width)) {
    return std::string(static_cast<std::size_t>(width), '*');
  }
  std::string out(static_cast<std::size_t>(width), ' ');
  char* at = out.data() + (static_cast<std::size_t>(width) - size);
  if (minus) *at++ = '-';
  if (integer == 0) *at++ = '0';
  std::memcpy(at, digits.data(), integer);
  at += integer;
  if (places > 0) {
    *at++ = '.';
    const std::size_t shown = digits.size() - integer;  // <= places
    std::memset(at, '0', places - shown);
    std::memcpy(at + (places - shown), digits.data() + integer, shown);
  }
  return out;
}

Number Val(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() &&
         (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) {
    ++i;
  }
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  // The digits and at most one point.
  const std::size_t start = i;
  std::uint64_t digits_value = 0;  // of the first 19 digits, point aside
  int digits = 0;
  bool point = false;
  int decimals = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      if (digits < 19) digits_value = digits_value * 10 + (c - '0');
      ++digits;
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return Number{0, 10, 0};
  Number result;
  result.decimals = decimals;
  result.width = 10;
  if (digits <= 15 && decimals <= 22) {
    // Most numbers: the digits as a whole number (below 10^15) and the
    // power of ten are both exact doubles, so their quotient, one correctly
    // rounded division, is the double nearest the decimal value, as strtod
    // gives it.
    result.value = static_cast<double>(digits_value) / kPowersOfTen[decimals];
  } else {
    result.value =
        std::strtod(std::string(s.substr(start, i - start)).c_str(), nullptr);
  }
  if (negative) result.value = -result.value;
  return result;
}

}  // namespace text
