// Publication years: each record's year is the number that core.py opens
// with (four digits, "2019" of "2019" or "2019 JAN"); a record whose py
// does not open with four digits from 1000 to 2999 has no year (kNoYear,
// shown as "no year").
//
// The year table counts, per year and for the records without one:
//   records               rows of core
//   with_addresses        records with an address in the network
//   multi_institution     records naming two or more institutions
//   multi_country         records naming two or more countries
//   institutions          institutions named by the year's records
//   countries             countries named by the year's records
#ifndef AFFILNET_REPORT_COUNTING_YEARS_H_
#define AFFILNET_REPORT_COUNTING_YEARS_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "report/counting/networks.h"
#include "report/runs/corpus.h"

namespace report {

struct YearRow {
  std::int32_t year = kNoYear;
  std::int64_t records = 0;
  std::int64_t with_addresses = 0;
  std::int64_t multi_institution = 0;
  std::int64_t multi_country = 0;
  std::int64_t institutions = 0;
  std::int64_t countries = 0;
};

// The rows by year, ascending, then the row of the records without a year
// when there are any.
std::vector<YearRow> CountYears(const Corpus& corpus,
                                const Numbering& institutions,
                                const Numbering& countries);

// The year of record r, or kNoYear.
inline std::int32_t RecordYear(const Corpus& corpus, std::size_t r) {
  return r < corpus.record_year.size() ? corpus.record_year[r] : kNoYear;
}

}  // namespace report

#endif  // AFFILNET_REPORT_COUNTING_YEARS_H_
