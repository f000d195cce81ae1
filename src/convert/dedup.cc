#include "convert/dedup.h"

#include "convert/line_reader.h"

namespace convert {
namespace {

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
  if (!address.empty() && address[0] == '[') {
    const std::size_t close = address.find(']');
    if (close != std::string_view::npos) address.remove_prefix(close + 1);
  }
  return address.find(',') != std::string_view::npos;
}

struct Collected {
  std::string ut, doi, title, year, first_author;
  bool has_pt = false;
  int addresses = 0;
  int without_country = 0;
};

void Take(std::string_view tag, std::string_view value, bool first_line,
          Collected* c) {
  value = Trim(value);
  if (tag == "PT") {
    c->has_pt = true;
  } else if (tag == "UT") {
    if (first_line && c->ut.empty()) c->ut = value;
  } else if (tag == "DI") {
    if (first_line && c->doi.empty()) c->doi = value;
  } else if (tag == "TI") {
    if (!c->title.empty()) c->title += ' ';
    c->title += value;
  } else if (tag == "PY") {
    if (first_line && c->year.empty()) c->year = value;
  } else if (tag == "AU") {
    if (first_line && c->first_author.empty()) c->first_author = value;
  } else if (tag == "C1") {
    ++c->addresses;
    if (!HasCountry(value)) ++c->without_country;
  }
}

// The tagged lines of a plain-text record: a tag of two or three
// characters and a blank, or three blanks for a line continuing the field.
void CollectRaw(std::string_view raw, Collected* c) {
  std::string tag;
  std::size_t pos = 0;
  while (pos < raw.size()) {
    const std::size_t end = FindLineEnd(raw.data(), pos, raw.size());
    std::string_view line = raw.substr(pos, end - pos);
    pos = end;
    if (pos < raw.size() && raw[pos] == '\r') ++pos;
    if (pos < raw.size() && raw[pos] == '\n') ++pos;
    if (line.size() >= 3 && line.substr(0, 3) == "   ") {
      if (!tag.empty()) Take(tag, line.substr(3), false, c);
      continue;
    }
    const std::size_t blank = line.find(' ');
    if (blank == 2 || blank == 3) {
      tag.assign(line.substr(0, blank));
      Take(tag, line.substr(blank + 1), true, c);
    } else {
      tag.assign(line.substr(0, std::min<std::size_t>(line.size(), 2)));
      if (tag == "PT") c->has_pt = true;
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
  if (normal.rfind("ISI:", 0) == 0) normal.replace(0, 4, "WOS:");
  return normal;
}

std::string TitleKey(std::string_view title, std::string_view year,
                     std::string_view first_author) {
  std::string key;
  AppendFolded(title, &key);
  if (key.empty()) return key;
  key += '|';
  AppendFolded(year, &key);
  key += '|';
  AppendFolded(first_author.substr(0, first_author.find(',')), &key);
  return key;
}

RecordFacts FactsOf(const Record& record) {
  Collected c;
  if (record.fields.empty()) {
    CollectRaw(record.raw, &c);
  } else {
    for (const Field& field : record.fields) {
      for (std::size_t i = 0; i < field.lines.size(); ++i) {
        Take(field.tag, field.lines[i], i == 0, &c);
      }
    }
  }
  RecordFacts facts;
  if (!c.ut.empty()) facts.ids.push_back(NormalId(c.ut));
  for (const std::string& id : record.extra_ids) {
    if (!Trim(id).empty()) facts.ids.push_back(NormalId(id));
  }
  facts.doi = NormalDoi(c.doi);
  facts.title_key = TitleKey(c.title, c.year, c.first_author);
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
  return id.substr(0, id.find(':'));
}

}  // namespace

bool Deduper::SameSourceOtherId(const RecordFacts& facts,
                                std::uint64_t kept) const {
  auto it = kept_ids_.find(kept);
  if (it == kept_ids_.end()) return false;
  for (const std::string& mine : facts.ids) {
    for (const std::string& theirs : it->second) {
      if (SourceOf(mine) == SourceOf(theirs) && mine != theirs) return true;
    }
  }
  return false;
}

std::uint64_t Deduper::Offer(std::uint64_t handle, const RecordFacts& facts,
                             std::string* why) {
  std::uint64_t kept = kKept;
  for (const std::string& id : facts.ids) {
    auto it = ids_.find(id);
    if (it != ids_.end()) {
      kept = it->second;
      *why = "same id " + id;
      break;
    }
  }
  if (kept == kKept && !facts.doi.empty()) {
    auto it = dois_.find(facts.doi);
    if (it != dois_.end() && !SameSourceOtherId(facts, it->second)) {
      kept = it->second;
      *why = "same DOI " + facts.doi;
    }
  }
  if (kept == kKept && facts.doi.empty() && !facts.title_key.empty()) {
    auto it = titles_.find(facts.title_key);
    if (it != titles_.end() && !SameSourceOtherId(facts, it->second)) {
      kept = it->second;
      *why = "same title, year and first author";
    }
  }
  // Every key of a copy leads to the kept record, so that a third copy
  // sharing only this one's id or DOI is found too.
  const std::uint64_t target = kept == kKept ? handle : kept;
  std::vector<std::string>& target_ids = kept_ids_[target];
  for (const std::string& id : facts.ids) {
    if (ids_.emplace(id, target).second) target_ids.push_back(id);
  }
  if (!facts.doi.empty()) dois_.emplace(facts.doi, target);
  if (!facts.title_key.empty()) titles_.emplace(facts.title_key, target);
  return kept;
}

}  // namespace convert
