// One OpenAlex work as the reader takes it from the JSON (only the members
// the converter writes), and its record in the tagged layout.
//
// The addresses decide the network, so they follow one rule: a C1 line per
// distinct institution of the work's authorships, in the order the
// authorships first name them. An institution is known by the address it
// is written as, so two OpenAlex ids with one name and country (the schema
// has such twins) are one institution, as they are one vertex:
//
//   C1 [Piwowar, Heather; Priem, Jason] Impactstory, USA.
//       ^ the work's authors at it       ^ display_name ^ country
//
// The name goes through WosStyleName (as written with --names-as-written,
// commas removed either way) and the country code through WosCountry; an
// institution without a country code gets an empty last field ("Name,.").
// An authorship without an identified institution falls back to its raw
// affiliation strings, each written by AffiliationToAddress; the old
// schema's institution objects with a null id carry such a string as their
// display_name and are taken the same way; one without a comma becomes a
// name with an empty country ("Name,."). Equal fallback addresses are one
// line. The corresponding authors give RP, one piece per address.
#ifndef AFFILNET_CONVERT_OPENALEX_WORK_H_
#define AFFILNET_CONVERT_OPENALEX_WORK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/record.h"
#include "convert/wos_names.h"

namespace convert::openalex {

struct WorkInstitution {
  std::string id;  // "I123" (the URL prefix dropped); empty for a null id
  std::string display_name;
  std::string ror;
  std::string country_code;
  std::string type;
  std::vector<std::string> lineage;  // "I…" ids, the institution's own too
};

struct Authorship {
  std::string author_id;  // "A123"
  std::string display_name;
  std::string raw_author_name;
  bool is_corresponding = false;
  std::vector<WorkInstitution> institutions;
  // raw_affiliation_strings, or the old schema's raw_affiliation_string.
  std::vector<std::string> raw_affiliations;
};

struct Work {
  std::string id;                      // "W123"
  std::vector<std::string> other_ids;  // "W…" ids besides `id` (ids.openalex)
  std::string doi;                     // bare: "10.7717/peerj.4375"
  std::string title;
  std::string type;  // "article", or the old "journal-article"
  std::string language;
  std::string source_name;  // primary_location.source or host_venue
  std::string source_type;  // "journal", "conference", "book series", ...
  std::int64_t year = 0;    // 0: none
  std::string volume, issue, first_page, last_page;
  std::int64_t cited_by_count = -1;  // -1: none
  std::int64_t referenced_works_count = -1;
  std::vector<std::string> keywords;
  std::vector<std::string> concepts;
  std::vector<std::string> funding;  // "Funder [award]" or "Funder"
  std::vector<std::string> corresponding_author_ids;  // "A…"
  std::string abstract;  // rebuilt from abstract_inverted_index
  std::vector<Authorship> authorships;
};

// A person's name as the export writes it: "Surname, Given" (AF) and
// "Surname, GI" (AU). "Jean-Pierre van der Berg" -> "van der Berg,
// Jean-Pierre" and "van der Berg, JP".
struct PersonName {
  std::string full;
  std::string short_form;
};
PersonName SplitPersonName(std::string_view display_name);

// The id after the last "/" of an OpenAlex URL ("https://openalex.org/W1"
// -> "W1"); a bare id stays as it is.
std::string ShortId(std::string_view url);
// "https://doi.org/10.1/X" -> "10.1/X".
std::string BareDoi(std::string_view doi);

// The written names of the institutions met so far, by OpenAlex id and
// display_name: a file names the same institutions over and over, and the
// naming rule is the costly part of a record. Bounded: it starts afresh
// past kMaxEntries.
class NameCache {
 public:
  static constexpr std::size_t kMaxEntries = 1 << 16;
  // The written name of `inst`, from the cache or made by `make`.
  template <typename Make>
  const std::string& Get(const WorkInstitution& inst, Make make) {
    key_.assign(inst.id);
    key_ += '\n';
    key_ += inst.display_name;
    auto it = names_.find(key_);
    if (it != names_.end()) return it->second;
    if (names_.size() >= kMaxEntries) names_.clear();
    return names_.emplace(key_, make()).first->second;
  }
  // AffiliationToAddress of an affiliation text, kept the same way.
  const std::string& Address(std::string_view text, bool as_written) {
    return (as_written ? written_ : styled_).Get(text);
  }

 private:
  AddressCache styled_{false}, written_{true};
  std::string key_;
  std::unordered_map<std::string, std::string> names_;
};

// The record of `work` (its texts are moved into it), in the order the
// fields are written; `cache` may be null.
Record MakeRecord(Work work, bool names_as_written, NameCache* cache = nullptr);

}  // namespace convert::openalex

#endif  // AFFILNET_CONVERT_OPENALEX_WORK_H_
