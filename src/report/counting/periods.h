// The networks of each period of K years (--period K): periods run from
// the first year asked for (--years) or found, K years each, the last one
// cut at the last year; every period's network keeps all the vertices of
// the whole network and their numbers, so that the periods compare in
// Pajek. Records without a year are in no period.
//
// Files, for the period FROM-TO: institutions-FROM-TO.net,
// finstitutions-FROM-TO.net and pinstitutions-FROM-TO.net (full,
// fractional and paper counts), and likewise country-, fcountry- and
// pcountry-FROM-TO.net.
#ifndef AFFILNET_REPORT_COUNTING_PERIODS_H_
#define AFFILNET_REPORT_COUNTING_PERIODS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "report/counting/networks.h"
#include "report/runs/corpus.h"

namespace report {

struct Period {
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::string Suffix() const;  // "-2015-2019"
};

// The periods of `years` years over [first, last] (0: the corpus's first
// or last year). None when no record has a year.
std::vector<Period> MakePeriods(const Corpus& corpus, std::int32_t years,
                                std::int32_t first, std::int32_t last);

// The records of `period`, for CountPairsOf.
std::vector<bool> RecordsOf(const Corpus& corpus, const Period& period);

}  // namespace report

#endif  // AFFILNET_REPORT_COUNTING_PERIODS_H_
