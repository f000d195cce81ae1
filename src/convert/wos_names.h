// Institution names and countries written the way Web of Science writes
// them in its addresses, so that a record from another source names the
// same institution with the same label: words abbreviated by one table
// ("University" -> "Univ"), "of", "the" and "for" dropped, and countries
// in its spelling ("USA", "Peoples R China").
#ifndef AFFILNET_CONVERT_WOS_NAMES_H_
#define AFFILNET_CONVERT_WOS_NAMES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace convert {

// "University of Florida" -> "Univ Florida". Commas are removed, so the
// result is one address field.
std::string WosStyleName(std::string_view full_name);
// "United States", "US" (ISO code), "Türkiye" -> "USA", "USA", "Turkiye"...
// as the export spells the country.
std::string WosCountry(std::string_view name_or_code);

// One affiliation as its source writes it, department first ("Department
// of X, University of Y, City, Country"), as a Web of Science address:
// the field naming the organisation first, the other fields after it, the
// country last (see organisation.h for the rule). With `as_written`, names
// keep their words; the country is spelled the export's way either way.
// The result has no final full stop; an empty text gives an empty one.
std::string AffiliationToAddress(std::string_view affiliation, bool as_written);

// AffiliationToAddress with its answers kept, since an export names the
// same affiliations over and over and the naming rule is the costly part
// of a record. Bounded: it starts afresh past kMaxEntries.
class AddressCache {
 public:
  static constexpr std::size_t kMaxEntries = 1 << 15;
  explicit AddressCache(bool as_written) : as_written_(as_written) {}
  // Valid until the next call.
  const std::string& Get(std::string_view affiliation);

 private:
  bool as_written_;
  std::string key_;
  std::unordered_map<std::string, std::string> addresses_;
};

}  // namespace convert

#endif  // AFFILNET_CONVERT_WOS_NAMES_H_
