// What the converter needs to know of a record besides its bytes: the keys
// that find its other copies, and the counts the log gives. Derived in one
// place for every source: from the fields, or for Web of Science plain
// text from the tagged lines of `raw`.
//
// Copies are matched first by source id (UT and the further ids), then by
// DOI (case-insensitive, resolver prefix dropped), and, for a record
// without a DOI, by its normalised title with year and first author's
// surname.
#ifndef AFFILNET_CONVERT_DEDUP_H_
#define AFFILNET_CONVERT_DEDUP_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/record.h"

namespace convert {

struct RecordFacts {
  std::vector<std::string> ids;  // "WOS:000123", "SCOPUS:2-s2.0-...", ...
  std::string doi;               // normalised; empty when none
  std::string title_key;         // empty when the record has no title
  std::string label;             // for the log: the UT, else the DOI
  bool has_pt = false;
  int addresses = 0;  // C1 lines
  int addresses_without_country = 0;
};

RecordFacts FactsOf(const Record& record);

// "https://doi.org/10.1/AB" -> "10.1/ab"; empty when it is no DOI.
std::string NormalDoi(std::string_view doi);
// "WOS:000123", "ISI:000123" -> "WOS:000123"; upper case.
std::string NormalId(std::string_view id);
// Letters and digits of the title, lower case, then year and surname.
std::string TitleKey(std::string_view title, std::string_view year,
                     std::string_view first_author);

// Decides which copies to keep. Offer the records in order of preference
// (the preferred source first, then in input order): the first copy of a
// work is kept, every later one is a duplicate of it. Two records that
// carry different ids of one source are two works of that source, whatever
// their DOI or title say (an export may hold a meeting abstract and the
// paper under one title, or two records that share a DOI): the run on the
// export counts both, and so does the run on the converted file.
class Deduper {
 public:
  static constexpr std::uint64_t kKept = ~std::uint64_t{0};
  // Returns kKept, or the handle of the kept copy with `why` ("same DOI
  // 10.1/x"). `handle` names the record to the caller.
  std::uint64_t Offer(std::uint64_t handle, const RecordFacts& facts,
                      std::string* why);

 private:
  bool SameSourceOtherId(const RecordFacts& facts, std::uint64_t kept) const;

  std::unordered_map<std::string, std::uint64_t> ids_, dois_, titles_;
  // The ids that lead to each kept record.
  std::unordered_map<std::uint64_t, std::vector<std::string>> kept_ids_;
};

}  // namespace convert

#endif  // AFFILNET_CONVERT_DEDUP_H_
