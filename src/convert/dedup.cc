/*
 * Reduces a record to hashed keys and decides whether it is a copy of one kept before. KeysOf
 * gathers the key texts through Take, from the fields or the raw lines, and normalises them;
 * Compact hashes them; Offer looks the hashes up by id, DOI and title, then enters them under the
 * handle of the kept record. Offer both reads and extends its tables, so its answers depend on the
 * order of the calls.
 */
#include "convert/dedup.h"

#include <algorithm>
#include <cstring>

#include "convert/line_reader.h"

namespace convert {
namespace {

// `prefix` must be in lower case already: only the letters of `text` are folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' ||
                           text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Letters and digits, ASCII folded to lower case; other UTF-8 bytes kept.
void AppendFolded(std::string_view text, std::string* out) {
  // Blanks and ASCII punctuation drop out, so "Co-operation" and "cooperation" fold alike.
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c >= 'A' && c <= 'Z') {
      out->push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || u >= 0x80) {
      out->push_back(c);
    }
  }
}

// An address names its country in its last comma field; one without a
// comma (after its bracketed author list) names none.
bool HasCountry(std::string_view address) {
  // The bracketed list goes first, since its own commas, as in "[A, B] Univ X", would pass for a
  // country field. Without a closing bracket the whole text is searched.
  if (!address.empty() && address[0] == '[') {
    const std::size_t close = address.find(']');
    if (close != std::string_view::npos) address.remove_prefix(close + 1);
  }
  return address.find(',') != std::string_view::npos;
}

// Values as found, trimmed but not normalised; KeysOf does the rest.
struct Collected {
  std::string ut, doi, title, year, first_author;
  bool has_pt = false;
  int addresses = 0;
  int without_country = 0;
};

// The casts to unsigned char keep a negative char from spreading its sign bits over the other
// byte. Being constexpr, the result can serve as a case label.
constexpr std::uint16_t Code(char a, char b) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(a) << 8 |
                                    static_cast<unsigned char>(b));
}

// The two-character tags that the keys and counts read; 0 for the others.
std::uint16_t TagCode(std::string_view tag) {
  if (tag.size() != 2) return 0;
  const std::uint16_t code = Code(tag[0], tag[1]);
  switch (code) {
    case Code('P', 'T'):
    case Code('U', 'T'):
    case Code('D', 'I'):
    case Code('T', 'I'):
    case Code('P', 'Y'):
    case Code('A', 'U'):
    case Code('C', '1'):
      return code;
    default:
      return 0;
  }
}

// `first_line` is false for a continuation line. The single-valued fields take the first non-empty
// value from a first line, so a second author on a continuation line never replaces the first.
void Take(std::uint16_t tag, std::string_view value, bool first_line,
          Collected* c) {
  if (tag == 0) return;
  value = Trim(value);
  switch (tag) {
    case Code('P', 'T'):
      c->has_pt = true;
      break;
    case Code('U', 'T'):
      if (first_line && c->ut.empty()) c->ut = value;
      break;
    case Code('D', 'I'):
      if (first_line && c->doi.empty()) c->doi = value;
      break;
    case Code('T', 'I'):
      // Continuation lines count here, so a wrapped title gives the same key as one on a single
      // line.
      if (!c->title.empty()) c->title += ' ';
      c->title += value;
      break;
    case Code('P', 'Y'):
      if (first_line && c->year.empty()) c->year = value;
      break;
    case Code('A', 'U'):
      if (first_line && c->first_author.empty()) c->first_author = value;
      break;
    case Code('C', '1'):
      // One line is one address, continuation lines included.
      ++c->addresses;
      if (!HasCountry(value)) ++c->without_country;
      break;
  }
}

// The tagged lines of a plain-text record: a tag of two or three
// characters and a blank, or three blanks for a line continuing the field.
void CollectRaw(std::string_view raw, Collected* c) {
  const bool any_cr = std::memchr(raw.data(), '\r', raw.size()) != nullptr;
  std::uint16_t tag = 0;
  std::size_t pos = 0;
  while (pos < raw.size()) {
    const std::size_t end = FindLineEnd(raw.data(), pos, raw.size(), any_cr);
    const std::string_view line = raw.substr(pos, end - pos);
    pos = end;
    if (pos < raw.size() && raw[pos] == '\r') ++pos;
    if (pos < raw.size() && raw[pos] == '\n') ++pos;
    // `tag` still holds the field of an earlier line; it is 0 when that field is not needed, and
    // Take then drops the value.
    if (line.size() >= 3 && line[0] == ' ' && line[1] == ' ' &&
        line[2] == ' ') {
      Take(tag, line.substr(3), false, c);
      continue;
    }
    // "PT J" has its blank at 2 and a three-character tag at 3; 0 marks a line with no tag and
    // value, such as "ER".
    const std::size_t blank = line.size() > 2 && line[2] == ' '   ? 2
                              : line.size() > 3 && line[3] == ' ' ? 3
                                                                  : 0;
    if (blank != 0) {
      tag = TagCode(line.substr(0, blank));
      Take(tag, line.substr(blank + 1), true, c);
    } else {
      // A bare tag carries no value, so only the presence of PT is noted. Clearing `tag` keeps
      // later continuation lines from joining the field before it.
      tag = TagCode(line.substr(0, 2));
      if (tag == Code('P', 'T')) c->has_pt = true;
      tag = 0;
    }
  }
}

}  // namespace

std::string NormalDoi(std::string_view doi) {
  doi = Trim(doi);
  for (std::string_view prefix :
       {"https://doi.org/", "http://doi.org/", "https://dx.doi.org/",
        "http://dx.doi.org/", "doi.org/", "doi:"}) {
    if (StartsWithNoCase(doi, prefix)) {
      doi.remove_prefix(prefix.size());
      break;
    }
  }
  // The prefix may leave a blank behind: "DOI: 10.1/AB" becomes "10.1/AB" here and "10.1/ab"
  // below.
  doi = Trim(doi);
  if (doi.size() < 4 || doi.substr(0, 3) != "10.") return "";
  std::string normal(doi);
  for (char& c : normal) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return normal;
}

std::string NormalId(std::string_view id) {
  id = Trim(id);
  std::string normal(id);
  for (char& c : normal) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // This comes after the upper-casing, so "isi:000123" becomes "WOS:000123" as well.
  if (normal.rfind("ISI:", 0) == 0) normal.replace(0, 4, "WOS:");
  return normal;
}

std::string TitleKey(std::string_view title, std::string_view year,
                     std::string_view first_author) {
  std::string key;
  AppendFolded(title, &key);
  // Without this, records lacking a title would match on year and author alone. The bars added
  // below cannot occur in folded text, so the parts stay apart: "Deep Nets!", "2020", "Smith, J"
  // give "deepnets|2020|smith".
  if (key.empty()) return key;
  key += '|';
  AppendFolded(year, &key);
  key += '|';
  AppendFolded(first_author.substr(0, first_author.find(',')), &key);
  return key;
}

RecordKeys KeysOf(const Record& record) {
  Collected c;
  if (record.fields.empty()) {
    CollectRaw(record.raw, &c);
  } else {
    for (const Field& field : record.fields) {
      const std::uint16_t tag = TagCode(field.tag);
      for (std::size_t i = 0; i < field.lines.size(); ++i) {
        Take(tag, field.lines[i], i == 0, &c);
      }
    }
  }
  RecordKeys facts;
  if (!c.ut.empty()) facts.ids.push_back(NormalId(c.ut));
  for (const std::string& id : record.extra_ids) {
    if (!Trim(id).empty()) facts.ids.push_back(NormalId(id));
  }
  facts.doi = NormalDoi(c.doi);
  facts.title_key = TitleKey(c.title, c.year, c.first_author);
  // The label shows the UT or DOI as the record wrote it, even a DOI that NormalDoi turned down.
  facts.label = !c.ut.empty()    ? std::string(c.ut)
                : !c.doi.empty() ? "DOI " + c.doi
                                 : "no id";
  facts.has_pt = c.has_pt;
  facts.addresses = c.addresses;
  facts.addresses_without_country = c.without_country;
  return facts;
}

namespace {

// "WOS", "SCOPUS", "OPENALEX": the part of an id before its colon.
std::string_view SourceOf(std::string_view id) {
  // An id without a colon is its own source, as find then gives npos and substr the whole text.
  return id.substr(0, id.find(':'));
}

// Each step can be undone, so different inputs stay different. KeyTable::Home picks the slot from
// the high bits of `a`, which this mixing spreads.
std::uint64_t Mix(std::uint64_t x) {  // the splitmix64 finaliser
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

KeyHash HashKey(std::string_view text) {
  // FNV-1a, finalised, and the library's string hash seeded apart.
  std::uint64_t fnv = 0xCBF29CE484222325ULL;
  for (char c : text) {
    fnv ^= static_cast<unsigned char>(c);
    fnv *= 0x100000001B3ULL;
  }
  // std::hash is only bound to repeat its values within one run of the program, so a KeyHash must
  // not be stored for another run.
  const std::uint64_t other = std::hash<std::string_view>{}(text);
  return KeyHash{Mix(fnv), Mix(other ^ 0x9E3779B97F4A7C15ULL) ^ text.size()};
}

RecordFacts Compact(const RecordKeys& keys) {
  RecordFacts facts;
  for (const std::string& id : keys.ids) {
    facts.ids.push_back(IdKey{HashKey(SourceOf(id)), HashKey(id)});
  }
  // An empty key is flagged, not hashed; otherwise all records without a DOI would share one key
  // and count as copies.
  facts.has_doi = !keys.doi.empty();
  if (facts.has_doi) facts.doi = HashKey(keys.doi);
  facts.has_title = !keys.title_key.empty();
  if (facts.has_title) facts.title = HashKey(keys.title_key);
  facts.has_pt = keys.has_pt;
  facts.addresses = keys.addresses;
  facts.addresses_without_country = keys.addresses_without_country;
  facts.label = keys.label;
  return facts;
}

void Deduper::KeyTable::Reserve(std::size_t keys) {
  // The added slot makes up for the rounding down: 1000 keys get 1334 slots, and 4000 does not
  // exceed 4002, so Add need not grow.
  if (keys * 4 > slots_.size() * 3) Rehash(keys * 4 / 3 + 1);
}

const std::uint64_t* Deduper::KeyTable::Find(const KeyHash& key) const {
  if (slots_.empty()) return nullptr;
  // Probing ends because Add leaves at least a quarter of the slots empty. Keys are never removed,
  // so an empty slot proves that the key is absent.
  for (std::size_t i = Home(key);; i = i + 1 == slots_.size() ? 0 : i + 1) {
    const Slot& slot = slots_[i];
    if (slot.value == kKept) return nullptr;
    if (slot.key == key) return &slot.value;
  }
}

bool Deduper::KeyTable::Add(const KeyHash& key, std::uint64_t value) {
  // Growing comes before probing, so Home never sees an empty table. With 1024 slots, 768 keys fit
  // and the next call doubles them. Growth moves the slots, so a pointer from Find does not
  // outlive a call to Add.
  if ((size_ + 1) * 4 > slots_.size() * 3) {
    Rehash(std::max<std::size_t>(1024, slots_.size() * 2));
  }
  for (std::size_t i = Home(key);; i = i + 1 == slots_.size() ? 0 : i + 1) {
    Slot& slot = slots_[i];
    if (slot.value == kKept) {
      slot = Slot{key, value};
      ++size_;
      return true;
    }
    // A key keeps its first value; a later one is ignored.
    if (slot.key == key) return false;
  }
}

void Deduper::KeyTable::Rehash(std::size_t slots) {
  std::vector<Slot> old(slots);
  // The swap comes before the loop because Home scales by the size of `slots_`, which must be the
  // new one. The old keys are all distinct, so finding an empty slot is enough.
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (slot.value == kKept) continue;
    std::size_t i = Home(slot.key);
    while (slots_[i].value != kKept) i = i + 1 == slots_.size() ? 0 : i + 1;
    slots_[i] = slot;
  }
}

void Deduper::Reserve(std::uint64_t records, std::uint64_t ids) {
  ids_.Reserve(ids);
  dois_.Reserve(records);
  titles_.Reserve(records);
  first_link_.reserve(records);
  links_.reserve(ids);
}

// With WOS:1 on the kept record, an offered WOS:2 gives true and bars a match by DOI or title,
// while SCOPUS:9 gives false.
bool Deduper::SameSourceOtherId(std::span<const IdKey> ids,
                                std::uint64_t kept) const {
  // A kept record without ids may lie past the end of the list heads.
  if (kept >= first_link_.size()) return false;
  for (std::uint32_t link = first_link_[kept]; link != kNone;
       link = links_[link].next) {
    const IdKey& theirs = links_[link].id;
    for (const IdKey& mine : ids) {
      if (mine.source == theirs.source && !(mine.id == theirs.id)) return true;
    }
  }
  return false;
}

// `handle` must not be kKept, which marks empty slots and "no copy found". `why` is written only
// when a copy is found.
std::uint64_t Deduper::Offer(std::uint64_t handle, const DedupKeys& keys,
                             std::string* why) {
  std::uint64_t kept = kKept;
  for (const IdKey& id : keys.ids) {
    if (const std::uint64_t* found = ids_.Find(id.id)) {
      kept = *found;
      *why = "same id";
      break;
    }
  }
  if (kept == kKept && keys.doi != nullptr) {
    const std::uint64_t* found = dois_.Find(*keys.doi);
    if (found != nullptr && !SameSourceOtherId(keys.ids, *found)) {
      kept = *found;
      *why = "same DOI";
    }
  }
  // A record with a DOI is never matched by title, yet its title is entered below, so a later
  // record without a DOI can still find it.
  if (kept == kKept && keys.doi == nullptr && keys.title != nullptr) {
    const std::uint64_t* found = titles_.Find(*keys.title);
    if (found != nullptr && !SameSourceOtherId(keys.ids, *found)) {
      kept = *found;
      *why = "same title, year and first author";
    }
  }
  // Every key of a copy leads to the kept record, so that a third copy
  // sharing only this one's id or DOI is found too.
  const std::uint64_t target = kept == kKept ? handle : kept;
  for (const IdKey& id : keys.ids) {
    // An id already in the table has its link, so it gets no second one, even when repeated within
    // one record.
    if (!ids_.Add(id.id, target)) continue;
    if (target >= first_link_.size()) first_link_.resize(target + 1, kNone);
    // Appended at the head: the order of the list does not matter.
    links_.push_back(IdLink{id, first_link_[target]});
    first_link_[target] = static_cast<std::uint32_t>(links_.size() - 1);
  }
  // Add keeps the first entry. If WOS:1 and WOS:2 share a DOI, both are kept, and a later SCOPUS:9
  // with that DOI is a copy of WOS:1.
  if (keys.doi != nullptr) dois_.Add(*keys.doi, target);
  if (keys.title != nullptr) titles_.Add(*keys.title, target);
  return kept;
}

}  // namespace convert
