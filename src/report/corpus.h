// The address model: every address of every run, record by record, with the
// institution name (cs1.country) and the country (cs.country) it carries.
// This is what the network stage's counting rules work on; the report keeps
// it apart from the networks so that names can be merged (variants of one
// institution) before the vertices are numbered and the pairs counted.
//
// Names are interned: each distinct text gets a small id in order of first
// appearance. Memory: two 32-bit ids per address, one 64-bit bound per
// record, and each distinct name once.
#ifndef AFFILNET_REPORT_CORPUS_H_
#define AFFILNET_REPORT_CORPUS_H_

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
  std::uint32_t Intern(std::string_view name);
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

struct RunCounts {
  std::int64_t records = 0;  // rows of core
  std::int64_t records_with_addresses = 0;
  std::int64_t addresses = 0;  // rows of cs1
};

struct Corpus {
  std::vector<RunCounts> runs;  // in the order the runs were read
  NameTable institutions;       // trailing blanks removed
  NameTable countries;          // trailing blanks removed
  // Per address, in run order, then row order.
  std::vector<std::uint32_t> address_institution;
  std::vector<std::uint32_t> address_country;
  // Record k holds the addresses [record_ends[k-1], record_ends[k]), the
  // first from 0. A record is a run of consecutive address rows with the
  // same record key; records without addresses do not appear.
  std::vector<std::size_t> record_ends;

  std::size_t address_count() const { return address_institution.size(); }
  std::size_t record_begin(std::size_t record) const {
    return record == 0 ? 0 : record_ends[record - 1];
  }
};

}  // namespace report

#endif  // AFFILNET_REPORT_CORPUS_H_
