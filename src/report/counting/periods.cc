/*
 * Cuts a span of years into consecutive periods, makes their file suffixes and marks the records
 * that fall in each. MakePeriods fixes the bounds first; RecordsOf then tests every record's year
 * against one period, both ends included.
 */
#include "report/counting/periods.h"

#include <algorithm>

#include "report/counting/years.h"

namespace report {

std::string Period::Suffix() const {
  std::string out = "-";
  out.append(std::to_string(first)).append("-").append(std::to_string(last));
  return out;
}

std::vector<Period> MakePeriods(const Corpus& corpus, std::int32_t years,
                                std::int32_t first, std::int32_t last) {
  std::int32_t low = 0, high = 0;
  for (std::size_t r = 0; r < corpus.record_ends.size(); ++r) {
    const std::int32_t year = RecordYear(corpus, r);
    if (year == kNoYear) continue;
    // Zero stands for no year found yet, so the first dated record sets low outright.
    low = low == 0 ? year : std::min(low, year);
    high = std::max(high, year);
  }
  if (first != 0) low = first;
  if (last != 0) high = last;
  std::vector<Period> out;
  if (low == 0 || high == 0 || years < 1) return out;
  for (std::int32_t from = low; from <= high; from += years) {
    // Years 2010 to 2019 taken 4 at a time give 2010-2013, 2014-2017 and a shortened 2018-2019.
    out.push_back(Period{from, std::min(high, from + years - 1)});
  }
  return out;
}

std::vector<bool> RecordsOf(const Corpus& corpus, const Period& period) {
  std::vector<bool> keep(corpus.record_ends.size());
  for (std::size_t r = 0; r < keep.size(); ++r) {
    const std::int32_t year = RecordYear(corpus, r);
    keep[r] = year != kNoYear && year >= period.first && year <= period.last;
  }
  return keep;
}

}  // namespace report
