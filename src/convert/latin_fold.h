// Latin letters with diacritics written as the plain letters that the
// tagged export uses in its addresses ("Université" -> "Universite",
// "Straße" -> "Strasse"), typographic dashes and quotes as ASCII ones.
// Other text, such as Chinese or Cyrillic, passes unchanged.
#ifndef AFFILNET_CONVERT_LATIN_FOLD_H_
#define AFFILNET_CONVERT_LATIN_FOLD_H_

#include <string>
#include <string_view>

namespace convert {

std::string LatinFold(std::string_view utf8);

}  // namespace convert

#endif  // AFFILNET_CONVERT_LATIN_FOLD_H_
