// Numbers and their two text conversions, STR and VAL. A number carries the
// display width and decimals that STR uses: whole numbers the system
// computes show in 10 characters (20 from one thousand million on); a value
// read from a numeric field shows in that field's width and decimals.
#ifndef AFFILNET_TEXT_NUMBER_H_
#define AFFILNET_TEXT_NUMBER_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

struct Number {
  double value = 0;
  int width = 10;
  int decimals = 0;
};

// A whole number computed by the system (a counter, RECCOUNT).
Number Whole(std::int64_t value);

// STR: exactly `width` bytes, `decimals` fraction digits, rounded half away
// from zero from the exact decimal value of the double; blanks on the left,
// "-" right before the first digit; `width` asterisks when it does not fit.
std::string Str(double value, int width, int decimals);
inline std::string Str(const Number& n) {
  return Str(n.value, n.width, n.decimals);
}

// VAL: the number at the start of s after leading blanks, tabs, LF and CR:
// an optional sign, digits with at most one "."; 0 when there is none. Its
// decimals are the digits read after the point.
Number Val(std::string_view s);

}  // namespace text

#endif  // AFFILNET_TEXT_NUMBER_H_
