// The city of an address line, as the variant search compares it
// (variants.h). A Web of Science address ends with the city and the
// country, the city field often carrying a postal code:
//
//   Univ Bern, Inst Zool, CH-3012 Bern, Switzerland         -> BERN
//   Stanford Univ, Dept Stat, Stanford, CA 94305 USA        -> STANFORD
//   Univ Toronto, Dept Biol, Toronto, ON M5S 1A1, Canada    -> TORONTO
//   Univ Sao Paulo, BR-05508 Sao Paulo, SP, Brazil          -> SAO PAULO
//   Wageningen Univ, NL-6700 AA Wageningen, Netherlands     -> WAGENINGEN
//
// The city is the field before the last one; a word holding a digit goes
// (postal codes), and so does a word of 2 letters that follows one (Dutch
// postal codes). When what is left is a single word of 3 letters or fewer
// and the address has a field before it, that was a state or province
// (SP, ON, NSW) and the city is the field before it; so it is when the
// field has no postal code and the one before it has (BR-49100000 Sao
// Cristovao, Sergipe, Brazil; Wallingford OX10 8BB, Oxon, England). ASCII
// letters are upper-cased, blanks folded. An address of fewer than 3 fields has
// no city (empty).
//
// A region written without a postal code before it cannot be told from a
// city by one address (Inpa, Manaus, Amazonas, Brazil), but other addresses
// show it: a field between a city with a postal code and the country is a
// region (SERGIPE, OXON above). So each address also gives the field before
// its city, for the case that its city turns out to be such a region, seen
// as one far more often than as a city with a postal code (SAO PAULO is
// both a city and a state, and often seen with codes as a city):
// SettleCities (run_tables.h) decides once all runs are read.
#ifndef AFFILNET_REPORT_RUNS_ADDRESS_CITY_H_
#define AFFILNET_REPORT_RUNS_ADDRESS_CITY_H_

#include <string>
#include <string_view>

namespace report {

std::string AddressCity(std::string_view address);

struct AddressPlace {
  std::string city;    // AddressCity
  std::string before;  // the field before a city field without a postal
                       // code (not the first field), or empty
  std::string region;  // a region that follows a city with a postal code
  bool coded = false;  // the city's field holds a postal code
  // The postal code of the city's field and the state's after it, letters
  // and digits only, without a country's letters before a dash:
  // 96201900 (BR-96201900), 94305, M5S1A1, 6700AA, OX108BB.
  std::string postal_code;
};

AddressPlace PlaceOfAddress(std::string_view address);

}  // namespace report

#endif  // AFFILNET_REPORT_RUNS_ADDRESS_CITY_H_
