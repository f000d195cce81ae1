#include "report/base/fraction.h"

#include <cmath>

#include "text/number.h"

namespace report {
namespace {

constexpr double kMillion = 1e6;

// Exact rounding through the text conversion the table store uses when it
// stores a number; only needed near a tie.
std::int64_t RoundExactly(double value) {
  std::string digits = text::Str(value, 40, 6);
  std::int64_t millionths = 0;
  for (char c : digits) {
    if (c >= '0' && c <= '9') millionths = millionths * 10 + (c - '0');
  }
  return millionths;
}

}  // namespace

double PairShare(std::int64_t addresses) {
  const double n = static_cast<double>(addresses);
  return 2.0 / (n * n);
}

std::int64_t AddShare(std::int64_t millionths, double share) {
  // The field's text read back: the double nearest to millionths / 10^6.
  // Division of two exact doubles is correctly rounded, as the conversion
  // from the decimal text is.
  const double sum = static_cast<double>(millionths) / kMillion + share;
  // sum * 10^6 carries a relative error of about 1e-16; away from a tie
  // at .5 it rounds the same way as the exact value does.
  const double scaled = sum * kMillion;
  const double floor = std::floor(scaled);
  const double fraction = scaled - floor;
  if (std::fabs(fraction - 0.5) > 1e-3) {
    return static_cast<std::int64_t>(fraction > 0.5 ? floor + 1 : floor);
  }
  return RoundExactly(sum);
}

void AppendMillionths(std::int64_t millionths, std::string* out) {
  std::string whole = std::to_string(millionths / 1000000);
  std::string part = std::to_string(millionths % 1000000);
  *out += whole;
  *out += '.';
  out->append(6 - part.size(), '0');
  *out += part;
}

std::string FormatMillionths(std::int64_t millionths) {
  std::string out;
  AppendMillionths(millionths, &out);
  return out;
}

}  // namespace report
