// One country under one name. The import takes an address's country from
// its last field as written, so one country arrives under several names;
// before the country vertices are numbered, every address's country is
// replaced by its merged name:
//
//   * names that differ only in case or runs of blanks are one country,
//     shown in its most frequent spelling ("PEOPLES R CHINA" and "Peoples
//     R China"; ties: the spelling first in byte order);
//   * the names of kCountryMerges below are one country under the name
//     given there (Turkey, Turkiye and Tuerkiye as Turkey; West Germany as
//     Germany);
//   * a two-letter US state or district code, alone or with a ZIP code
//     ("FL", "FL 33620", "NY 10027-6902"), is USA;
//   * England, Scotland, Wales and North(ern) Ireland are UK, unless the
//     nations are kept apart (--uk-nations).
#ifndef AFFILNET_REPORT_COUNTING_COUNTRY_NAMES_H_
#define AFFILNET_REPORT_COUNTING_COUNTRY_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

#include "report/runs/corpus.h"

namespace report {

struct CountryMerge {
  std::string from;  // a name as the tables give it
  std::string to;    // the name it is counted under
};

// The merged name's key for `name`: upper case, blanks folded, aliases
// resolved; equal keys are one country.
std::string CountryKey(std::string_view name, bool uk_nations);

// Rewrites corpus->countries and corpus->address_country to the merged
// names. Returns the names that changed, in byte order of `from`.
std::vector<CountryMerge> MergeCountries(Corpus* corpus, bool uk_nations);

}  // namespace report

#endif  // AFFILNET_REPORT_COUNTING_COUNTRY_NAMES_H_
