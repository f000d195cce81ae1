#include "network/institution_name.h"

#include "text/text.h"

namespace network {

std::string RawInstitutionName(std::string_view address) {
  return text::Upper(text::Substr(address, 1, text::At(",", address) - 1));
}

std::string NormalizeInstitutionName(std::string_view raw) {
  // First letter up, the rest down, as stored back into the field.
  std::string name = text::Upper(text::Substr(raw, 1, 1));
  name += text::Lower(text::Substr(raw, 2));
  name.resize(text::Trim(name).size());

  // Each blank goes and the character after it is upper-cased. The rest
  // after it needs no lowering again: nothing behind the first blank has
  // been upper-cased yet. A run of blanks thus vanishes and the character
  // after the run ends up upper-cased.
  for (std::size_t blank = name.find(' '); blank != std::string::npos;
       blank = name.find(' ', blank)) {
    name.erase(blank, 1);
    if (blank < name.size()) name[blank] = text::UpperByte(name[blank]);
  }
  std::erase(name, '&');
  return name;
}

}  // namespace network
