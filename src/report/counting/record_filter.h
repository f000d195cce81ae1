// Which records take part in the report: those of the years asked for
// (--years) that name at most --max-institutions distinct institutions.
// The records left out are taken out of the address model before anything
// is counted, so that every figure, the map and every written network
// leave them out alike.
//
// It also measures the records that name very many institutions (more
// than kManyInstitutions), which dominate the full counts: one record of N
// addresses adds N(N-1)/2 pairs.
#ifndef AFFILNET_REPORT_COUNTING_RECORD_FILTER_H_
#define AFFILNET_REPORT_COUNTING_RECORD_FILTER_H_

#include <cstdint>

#include "report/runs/corpus.h"

namespace report {

inline constexpr std::int64_t kManyInstitutions = 25;

struct RecordFilter {
  std::int32_t first_year = 0;  // 0: no bound
  std::int32_t last_year = 0;
  std::int64_t max_institutions = 0;  // 0: no bound
  bool active() const {
    return first_year != 0 || last_year != 0 || max_institutions != 0;
  }
};

struct FilterCounts {
  RecordFilter filter;
  std::int64_t outside_years = 0;  // rows of core left out by --years
  std::int64_t over_limit = 0;     // records left out by --max-institutions
  // Among the records of the years: those naming more than
  // kManyInstitutions institutions, their address pairs and all pairs.
  std::int64_t many_records = 0;
  std::int64_t many_pairs = 0;
  std::int64_t all_pairs = 0;
};

// Takes the records that `filter` leaves out out of *corpus (names no
// address uses any more go too) and counts what it did.
FilterCounts FilterRecords(const RecordFilter& filter, Corpus* corpus);

}  // namespace report

#endif  // AFFILNET_REPORT_COUNTING_RECORD_FILTER_H_
