// The institution of an address as the network names it: the text before
// the first comma of the address, upper-cased, then written in one word
// with every blank removed, the first letter and every letter that follows
// a blank in upper case, the others in lower case, and every "&" dropped:
// "UNIV COLL LONDON" -> "UnivCollLondon", "TEXAS A&M UNIV" -> "TexasAmUniv".
#ifndef AFFILNET_NETWORK_INSTITUTION_NAME_H_
#define AFFILNET_NETWORK_INSTITUTION_NAME_H_

#include <string>
#include <string_view>

namespace network {

// The raw name of an address text: UPPER of the text before its first
// comma; empty when there is no comma.
std::string RawInstitutionName(std::string_view address);

// The normalised name of a raw name as stored in a field (blank-padded).
// The result has no blanks and is never longer than `raw`.
std::string NormalizeInstitutionName(std::string_view raw);

}  // namespace network

#endif  // AFFILNET_NETWORK_INSTITUTION_NAME_H_
