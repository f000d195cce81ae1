// Placeholder until the name table lands: names and countries as given.
#include "convert/wos_names.h"

namespace convert {

std::string WosStyleName(std::string_view full_name) {
  std::string name;
  for (char c : full_name)
    if (c != ',') name += c;
  return name;
}

std::string WosCountry(std::string_view name_or_code) {
  return std::string(name_or_code);
}

std::string AffiliationToAddress(std::string_view affiliation, bool) {
  return std::string(affiliation);
}

}  // namespace convert
