/*
 * Builds the quoted label in one pass over the name.
 */
#include "text/pajek_label.h"

namespace text {

void AppendPajekLabel(std::string_view name, std::string* line) {
  // Replacements are byte for byte, so only the quotes add 2.
  line->reserve(line->size() + name.size() + 2);
  *line += '"';
  for (const char c : name) {
    *line += c == '"' ? '\'' : c == '\\' ? '/' : c;
  }
  *line += '"';
}

}  // namespace text
