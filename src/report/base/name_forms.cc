/*
 * Folds names in one pass each, holding a blank back until a further character proves that it is
 * inside the name.
 */
#include "report/base/name_forms.h"

#include "text/text.h"

namespace report {

std::string FoldCaseAndBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (char c : text) {
    if (c == ' ') {
      // Still false at the start, which drops leading blanks; a blank pending at the end is never
      // written.
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += text::UpperByte(c);
  }
  return out;
}

std::string RawInstitution(std::string_view address) {
  const std::size_t comma = address.find(',');
  if (comma == std::string_view::npos) return std::string();
  return FoldCaseAndBlanks(address.substr(0, comma));
}

// The stops go first, so that blanks on both sides of a lone stop meet and fold into one.
std::string FoldAuthor(std::string_view name) {
  std::string kept;
  kept.reserve(name.size());
  for (char c : name) {
    if (c != '.') kept += c;
  }
  return FoldCaseAndBlanks(kept);
}

std::string ShownForm(std::string_view address) {
  const std::size_t comma = address.find(',');
  if (comma == std::string_view::npos) return std::string();
  std::string out;
  bool blank = false;
  for (char c : address.substr(0, comma)) {
    if (c == ' ') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace report
