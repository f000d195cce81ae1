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
#ifndef AFFILNET_REPORT_RUNS_ADDRESS_CITY_H_
#define AFFILNET_REPORT_RUNS_ADDRESS_CITY_H_

#include <string>
#include <string_view>

namespace report {

std::string AddressCity(std::string_view address);

}  // namespace report

#endif  // AFFILNET_REPORT_RUNS_ADDRESS_CITY_H_
