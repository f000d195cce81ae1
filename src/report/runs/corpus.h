// The address model: every address of every run, record by record, with the
// institution name (cs1.country), the country (cs.country) and the raw form
// of the institution's name (the folded first address field, name_forms.h)
// it carries, and the full names of the authors that the address lines
// name (csau linked to af). This is what the network stage's counting rules
// work on; the report keeps it apart from the networks so that names can be
// merged (variants of one institution, thesaurus.h) before the vertices are
// numbered and the pairs counted.
//
// Names are interned: each distinct text gets a small id in order of first
// appearance. Memory: four 32-bit ids per address, two per author link, one
// 64-bit bound per record, and each distinct name once.
#ifndef AFFILNET_REPORT_RUNS_CORPUS_H_
#define AFFILNET_REPORT_RUNS_CORPUS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace report {

// Distinct texts, each with an id 0, 1, ... in order of first Intern.
class NameTable {
 public:
  static constexpr std::uint32_t kNotFound = UINT32_MAX;

  NameTable() = default;
  // A copy would point into the original's texts; moves keep them.
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;
  NameTable(NameTable&&) = default;
  NameTable& operator=(NameTable&&) = default;

  std::uint32_t Intern(std::string_view name);
  std::uint32_t Find(std::string_view name) const;  // or kNotFound
  const std::string& name(std::uint32_t id) const { return *names_[id]; }
  std::size_t size() const { return names_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
      return std::hash<std::string_view>()(s);
    }
  };
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> ids_;
  std::vector<const std::string*> names_;  // keys of ids_, which stay put
};

inline constexpr std::int32_t kNoYear = 0;
// The year of a record: the four digits that its core.py opens with
// ("2019" of "2019 JAN"), from 1000 to 2999; else kNoYear.
std::int32_t ParseYear(std::string_view py);

struct RunCounts {
  std::int64_t records = 0;  // rows of core
  std::int64_t records_with_addresses = 0;
  std::int64_t addresses = 0;        // rows of cs1
  std::int64_t records_with_c3 = 0;  // rows of core whose C3 line names one
};

// An author named by an address line: the address (its index in the
// corpus) and the author's folded full name (an id of Corpus::authors).
struct AuthorLink {
  std::uint32_t address = 0;
  std::uint32_t author = 0;
};

struct Corpus {
  std::vector<RunCounts> runs;  // in the order the runs were read
  NameTable institutions;       // trailing blanks removed
  NameTable countries;          // trailing blanks removed
  NameTable raw_forms;          // folded first address fields
  NameTable shown_forms;        // first address fields, blanks folded only
  NameTable authors;            // folded full names
  NameTable cities;             // address_city.h; may be left empty
  // Each author as first read (trailing blanks removed), by author id.
  std::vector<std::string> author_shown;
  // Per address, in run order, then row order.
  std::vector<std::uint32_t> address_institution;
  std::vector<std::uint32_t> address_country;
  std::vector<std::uint32_t> address_raw;
  // The city of each address (an id of cities), or empty when the model
  // was made without cities: the variant search then knows none.
  std::vector<std::uint32_t> address_city;
  // The postal code of each address (an id of postal_codes; the empty
  // text for none), or empty like address_city.
  NameTable postal_codes;
  std::vector<std::uint32_t> address_postal_code;
  // While runs are read (SettleCities, run_tables.h, ends it): per address
  // the field before its city (an id of cities, kNoCityBefore for none),
  // and per city id how often it was seen as a region and as a city with
  // a postal code.
  static constexpr std::uint32_t kNoCityBefore = UINT32_MAX;
  struct CitySeen {
    std::uint32_t as_region = 0, with_code = 0;
  };
  std::vector<std::uint32_t> address_city_before;
  std::vector<CitySeen> city_seen;
  // The places that SettleCities found to be regions (states, provinces),
  // as the cities table writes them.
  std::vector<std::string> regions;
  // The first address field as written (readable_names.h); may be empty
  // in models made in memory, which then show the labels.
  std::vector<std::uint32_t> address_shown;
  // In address order; an address names each author at most once.
  std::vector<AuthorLink> author_links;
  // Record k holds the addresses [record_ends[k-1], record_ends[k]), the
  // first from 0. A record is a run of consecutive address rows with the
  // same record key; records without addresses do not appear.
  std::vector<std::size_t> record_ends;
  // The publication year (core.py) of each record of record_ends, and of
  // every row of core, run after run (RunCounts::records each); kNoYear
  // where core gives none. Either may be empty: no year is known.
  std::vector<std::int32_t> record_year;
  std::vector<std::int32_t> core_year;
  // The organisations of each record's C3 line (record_c3.h): record k
  // holds the ids of c3_orgs [record_c3_ends[k-1], record_c3_ends[k]) of
  // record_c3. Either empty (none known) or one bound per record.
  NameTable c3_orgs;
  std::vector<std::uint32_t> record_c3;
  std::vector<std::size_t> record_c3_ends;

  std::size_t address_count() const { return address_institution.size(); }
  std::size_t record_begin(std::size_t record) const {
    return record == 0 ? 0 : record_ends[record - 1];
  }
  std::size_t c3_begin(std::size_t record) const {
    return record == 0 ? 0 : record_c3_ends[record - 1];
  }
};

}  // namespace report

#endif  // AFFILNET_REPORT_RUNS_CORPUS_H_
