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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/record.h"

namespace convert {

// The keys and counts of a record as text.
struct RecordKeys {
  std::vector<std::string> ids;  // "WOS:000123", "SCOPUS:2-s2.0-...", ...
  std::string doi;               // normalised; empty when none
  std::string title_key;         // empty when the record has no title
  std::string label;             // for the log: the UT, else the DOI
  bool has_pt = false;
  std::uint32_t addresses = 0;  // C1 lines
  std::uint32_t addresses_without_country = 0;
};

RecordKeys KeysOf(const Record& record);

// A key as the dedup holds it: 128 bits of two independent hashes of its
// text, so that the keys of millions of records take little memory; two
// different keys share them with a probability near 2^-128 per pair.
struct KeyHash {
  std::uint64_t a = 0, b = 0;
  bool operator==(const KeyHash&) const = default;
};
struct KeyHashHasher {
  std::size_t operator()(const KeyHash& key) const { return key.a; }
};
KeyHash HashKey(std::string_view text);

struct IdKey {
  KeyHash source;  // of "WOS", "SCOPUS", "OPENALEX": the id's prefix
  KeyHash id;      // of the whole id
};

// What the converter keeps of each record until it is written.
struct RecordFacts {
  std::vector<IdKey> ids;
  KeyHash doi, title;
  bool has_doi = false, has_title = false, has_pt = false;
  std::uint32_t addresses = 0;
  std::uint32_t addresses_without_country = 0;
  std::string label;
};

RecordFacts Compact(const RecordKeys& keys);
inline RecordFacts FactsOf(const Record& record) {
  return Compact(KeysOf(record));
}

// "https://doi.org/10.1/AB" -> "10.1/ab"; empty when it is no DOI.
std::string NormalDoi(std::string_view doi);
// "WOS:000123", "ISI:000123" -> "WOS:000123"; upper case.
std::string NormalId(std::string_view id);
// Letters and digits of the title, lower case, then year and surname.
std::string TitleKey(std::string_view title, std::string_view year,
                     std::string_view first_author);

// The keys of one record as the dedup takes them; null where it has none.
struct DedupKeys {
  std::span<const IdKey> ids;
  const KeyHash* doi = nullptr;
  const KeyHash* title = nullptr;
};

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
  // Room for this many records with this many ids in all, so that the
  // tables take no more than they need (optional).
  void Reserve(std::uint64_t records, std::uint64_t ids);
  // Returns kKept, or the handle of the kept copy with `why` ("same
  // DOI"). `handle` names the record to the caller: a small number (the
  // record's place among all records), since the dedup keeps a slot for
  // every handle up to the largest.
  std::uint64_t Offer(std::uint64_t handle, const DedupKeys& keys,
                      std::string* why);
  std::uint64_t Offer(std::uint64_t handle, const RecordFacts& facts,
                      std::string* why) {
    return Offer(handle,
                 DedupKeys{facts.ids, facts.has_doi ? &facts.doi : nullptr,
                           facts.has_title ? &facts.title : nullptr},
                 why);
  }

 private:
  // Key hash to handle, open addressing with linear probing, at most three
  // quarters full: some 32 bytes a key where a node map takes 56 or more.
  class KeyTable {
   public:
    // Room for `keys` keys without growing.
    void Reserve(std::size_t keys);
    const std::uint64_t* Find(const KeyHash& key) const;
    // Adds `key` with `value` unless it is there; true when added.
    bool Add(const KeyHash& key, std::uint64_t value);

   private:
    struct Slot {
      KeyHash key;
      std::uint64_t value = kKept;  // kKept: an empty slot
    };
    void Rehash(std::size_t slots);
    std::size_t Home(const KeyHash& key) const {  // a slot in [0, size)
      return static_cast<std::size_t>(
          (static_cast<unsigned __int128>(key.a) * slots_.size()) >> 64);
    }
    std::vector<Slot> slots_;
    std::size_t size_ = 0;
  };

  bool SameSourceOtherId(std::span<const IdKey> ids, std::uint64_t kept) const;

  KeyTable ids_, dois_, titles_;
  // The ids that lead to each kept record: a list a handle, its first link
  // in `first_link_` (kNone when it has none), chained through `links_`.
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  struct IdLink {
    IdKey id;
    std::uint32_t next;
  };
  std::vector<std::uint32_t> first_link_;
  std::vector<IdLink> links_;
};

}  // namespace convert

#endif  // AFFILNET_CONVERT_DEDUP_H_
