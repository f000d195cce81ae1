/*
 * Stateless helpers that split or parse one argument, returning success as a bool.
 */
#include "text/command_line.h"

#include <charconv>

namespace text {

bool SplitInlineOption(const std::string& arg, std::string* name,
                       std::string* value) {
  // Only the first '=' splits: "--a=b=c" gives value "b=c".
  const std::size_t equals = arg.find('=');
  if (equals == std::string::npos) {
    *name = arg;
    return false;
  }
  *name = arg.substr(0, equals);
  *value = arg.substr(equals + 1);
  return true;
}

bool ParseWholeNumber(std::string_view text, int low, int high, int* out) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Empty text, a leading '+', trailing characters and int overflow fail too, leaving *out
  // untouched.
  if (ec != std::errc() || ptr != end || value < low || value > high) {
    return false;
  }
  *out = value;
  return true;
}

}  // namespace text
