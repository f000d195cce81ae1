// The pieces of the companions' command lines that they share: an option
// given as "--name=value", and a whole number within bounds.
#ifndef AFFILNET_TEXT_COMMAND_LINE_H_
#define AFFILNET_TEXT_COMMAND_LINE_H_

#include <string>
#include <string_view>

namespace text {

// Splits "--name=value" into name and value and returns true; any other
// argument is the name alone, and the result is false.
bool SplitInlineOption(const std::string& arg, std::string* name,
                       std::string* value);

// A decimal whole number from `low` to `high` and nothing else.
bool ParseWholeNumber(std::string_view text, int low, int high, int* out);

}  // namespace text

#endif  // AFFILNET_TEXT_COMMAND_LINE_H_
