/*
 * Turns one parsed OpenAlex work into a record of tagged fields. MakeRecord walks the authorships
 * once, splitting each name with SplitPersonName and gathering addresses in an Addresses list that
 * gives each distinct text an index. C1 and RP are built only after that walk, because a later
 * author may join an earlier address. Single values pass through small mapping helpers, and every
 * field goes through AddField, which cleans its lines and drops empty ones. ShortId and BareDoi
 * shorten identifiers and are not called by MakeRecord.
 */
#include "convert/openalex_work.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>

#include "convert/wos_names.h"

namespace convert::openalex {
namespace {

// The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative, compare below
// 0x20 and be taken for blanks.
bool IsSpace(char c) {
  return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
}

// Also true for an empty text, so callers need no separate check for it.
bool IsBlankText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsSpace);
}

// Whether Clean would leave `text` as it is. One pass without early exit,
// which the compiler turns into vector code: most values are long and
// clean (abstracts, titles).
bool IsClean(std::string_view text) {
  if (text.empty()) return true;
  if (text.front() == ' ' || text.back() == ' ') return false;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  // The first byte is tested apart because the loop looks back at p[i - 1]. Blanks at the ends are
  // ruled out above, so the loop has only control bytes and double blanks to find.
  unsigned bad = p[0] < 0x20 || p[0] == 0x7f;
  for (std::size_t i = 1; i < text.size(); ++i)
    bad |= static_cast<unsigned>(p[i] < 0x20) |
           static_cast<unsigned>(p[i] == 0x7f) |
           (static_cast<unsigned>(p[i] == ' ') &
            static_cast<unsigned>(p[i - 1] == ' '));
  return bad == 0;
}

// A value on one line: control characters (a line end would break the
// tagged layout) become blanks, runs of blanks one blank, none at the ends.
// Runs of other bytes are copied whole: most values need no change.
std::string Clean(std::string_view text) {
  if (IsClean(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && IsSpace(text[i])) ++i;
    if (i == n) break;
    // The blank goes in before a run, and only once something has been written, so none can lead
    // or trail: a tab, "a", two blanks, "b" and a line end give "a b".
    if (!out.empty()) out += ' ';
    std::size_t end = i;
    while (end < n && !IsSpace(text[end])) ++end;
    out.append(text.data() + i, end - i);
    i = end;
  }
  return out;
}

std::string WithoutCommas(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ',') out += c;
  return out;
}

// The bracket list of a C1 line is cut at ";" and "]": a name keeps none.
std::string BracketSafe(std::string_view name) {
  std::string out(name);
  // The marks become blanks instead of vanishing, so the words beside them stay apart, and Clean
  // then removes the surplus: "Lee;[Ann]" gives "Lee Ann".
  for (char& c : out)
    if (c == ';' || c == '[' || c == ']') c = ' ';
  return Clean(out);
}

// Cuts at the blank alone, so it relies on text that has been through Clean; a run of blanks gives
// no empty word.
std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it must be cleared before it is filled
      // again.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Compared byte for byte, so case decides: "van" is a particle, while "Van" is not and stays with
// the given names.
bool IsParticle(std::string_view word) {
  static constexpr std::array<std::string_view, 24> kParticles = {
      "van",   "von", "de",  "da",  "das", "do", "dos", "del",
      "della", "der", "den", "di",  "du",  "la", "le",  "ter",
      "ten",   "te",  "bin", "ibn", "al",  "el", "y",   "zu"};
  return std::find(kParticles.begin(), kParticles.end(), word) !=
         kParticles.end();
}

bool IsSuffix(std::string_view word) {
  static constexpr std::array<std::string_view, 8> kSuffixes = {
      "Jr", "Jr.", "Sr", "Sr.", "II", "III", "IV", "Jnr"};
  return std::find(kSuffixes.begin(), kSuffixes.end(), word) != kSuffixes.end();
}

// The first character of `word` (a whole UTF-8 sequence), ASCII upper-cased.
std::string Initial(std::string_view word) {
  if (word.empty()) return "";
  // The lead byte tells the length of the sequence: "é" starts with 0xc3, so two bytes are taken.
  // Any byte below 0xc0 counts as one, and min keeps a cut-off sequence within the word.
  const auto lead = static_cast<unsigned char>(word[0]);
  std::size_t len = 1;
  if (lead >= 0xf0)
    len = 4;
  else if (lead >= 0xe0)
    len = 3;
  else if (lead >= 0xc0)
    len = 2;
  std::string out(word.substr(0, std::min(len, word.size())));
  if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
  return out;
}

// "Jean-Pierre A." -> "JPA".
std::string Initials(std::string_view given) {
  std::string out;
  std::string part;
  // Neighbouring separators flush an empty part, for which Initial returns nothing: in "J. P." the
  // blank after the first point adds no letter.
  auto flush = [&] {
    out += Initial(part);
    part.clear();
  };
  for (char c : given) {
    if (c == ' ' || c == '-' || c == '.')
      flush();
    else
      part += c;
  }
  // The last part has no separator after it, so it is still waiting here.
  flush();
  return out;
}

// Changes ASCII letters only, so the length and all UTF-8 bytes above 0x7f stay as they are,
// whatever the locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// The export's language names for the ISO 639-1 codes OpenAlex gives.
std::string LanguageName(std::string_view code) {
  static const std::unordered_map<std::string, std::string> kNames = {
      {"en", "English"},    {"es", "Spanish"},    {"pt", "Portuguese"},
      {"fr", "French"},     {"de", "German"},     {"it", "Italian"},
      {"ru", "Russian"},    {"zh", "Chinese"},    {"ja", "Japanese"},
      {"ko", "Korean"},     {"nl", "Dutch"},      {"pl", "Polish"},
      {"tr", "Turkish"},    {"cs", "Czech"},      {"sv", "Swedish"},
      {"da", "Danish"},     {"no", "Norwegian"},  {"fi", "Finnish"},
      {"hu", "Hungarian"},  {"ro", "Romanian"},   {"uk", "Ukrainian"},
      {"el", "Greek"},      {"hr", "Croatian"},   {"sr", "Serbian"},
      {"sk", "Slovak"},     {"sl", "Slovenian"},  {"bg", "Bulgarian"},
      {"ar", "Arabic"},     {"fa", "Persian"},    {"he", "Hebrew"},
      {"id", "Indonesian"}, {"ms", "Malay"},      {"ca", "Catalan"},
      {"lt", "Lithuanian"}, {"lv", "Latvian"},    {"et", "Estonian"},
      {"af", "Afrikaans"},  {"is", "Icelandic"},  {"eu", "Basque"},
      {"gl", "Galician"},   {"la", "Latin"},      {"hi", "Hindi"},
      {"th", "Thai"},       {"vi", "Vietnamese"}, {"bn", "Bengali"}};
  // The lookup ignores ASCII case, so "EN" gives "English". A code outside the table is returned
  // just as it came.
  auto it = kNames.find(Lower(code));
  return it != kNames.end() ? it->second : std::string(code);
}

// The export's document type for the OpenAlex work type (old and new).
std::string DocumentType(std::string_view type) {
  static const std::unordered_map<std::string, std::string> kTypes = {
      {"article", "Article"},
      {"journal-article", "Article"},
      {"proceedings-article", "Proceedings Paper"},
      {"review", "Review"},
      {"book", "Book"},
      {"monograph", "Book"},
      {"edited-book", "Book"},
      {"book-chapter", "Book Chapter"},
      {"editorial", "Editorial Material"},
      {"letter", "Letter"},
      {"erratum", "Correction"},
      {"retraction", "Retraction"},
      {"dataset", "Data Paper"},
      {"reference-entry", "Reference Material"}};
  auto it = kTypes.find(std::string(type));
  if (it != kTypes.end()) return it->second;
  // A type outside the table is made readable instead of being lost: "peer-review" becomes "Peer
  // review".
  std::string out = Clean(type);
  for (char& c : out)
    if (c == '-') c = ' ';
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] -= 32;
  return out;
}

// J journal, S book series, C proceedings, B book.
std::string PublicationType(const Work& work) {
  // The order of the tests decides: a "book-chapter" in a "book series" gives S and not B, and a
  // "proceedings-article" in a journal gives J. Whatever matches nothing, empty types included, is
  // J.
  if (work.source_type == "journal") return "J";
  if (work.source_type == "book series") return "S";
  if (work.source_type == "conference" || work.type == "proceedings-article")
    return "C";
  if (work.type == "book" || work.type == "book-chapter" ||
      work.type == "monograph" || work.type == "edited-book")
    return "B";
  return "J";
}

// One C1 line in the making. The text ends in a bare comma when there is no country; the closing
// "." is added only when the line is put together.
struct Address {
  std::string text;                  // "Name, Country", no final "."
  std::vector<std::string> authors;  // full names, each once
};

// One address per distinct institution or fallback text, in order of first
// mention. An institution is known by the address it is written as: the
// schema lists some twice under two ids, with one name and country, and
// those are one institution of the network.
class Addresses {
 public:
  // Returns the address's index.
  std::size_t Add(const std::string& text) {
    // The index is the text's position in list_. Entries are never removed or reordered, so an
    // index handed out stays valid for Link and for RP.
    auto [it, fresh] = index_.try_emplace(text, list_.size());
    if (fresh) list_.push_back(Address{text, {}});
    return it->second;
  }
  void Link(std::size_t at, const std::string& author) {
    // A nameless author adds nothing, yet the address itself stays. The search below keeps an
    // author who reaches one address twice, say through two ids written alike, from being listed
    // twice.
    if (author.empty()) return;
    auto& names = list_[at].authors;
    if (std::find(names.begin(), names.end(), author) == names.end())
      names.push_back(author);
  }
  const std::vector<Address>& list() const { return list_; }

 private:
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<Address> list_;
};

// A blank display_name is replaced by the ror value or, failing that, by the id, so an identified
// institution still gets a name. Commas must go from a name kept as written, since a comma ends
// the name field of the address.
std::string InstitutionName(const WorkInstitution& inst, bool as_written) {
  std::string name = inst.display_name;
  if (IsBlankText(name)) name = inst.ror.empty() ? inst.id : inst.ror;
  return Clean(as_written ? WithoutCommas(name) : WosStyleName(Clean(name)));
}

std::string FallbackAddress(std::string_view raw, bool as_written,
                            NameCache* cache) {
  const std::string clean = Clean(raw);
  // Clean returns a string of its own, so the trimming below leaves the cached address untouched.
  std::string text =
      Clean(cache != nullptr ? cache->Address(clean, as_written)
                             : AffiliationToAddress(clean, as_written));
  // Final points go because MakeRecord adds its own, and they go before the comma is considered:
  // "Impactstory." must end as "Impactstory," and not as "Impactstory.,". A text of points alone
  // becomes empty, and the caller skips it.
  while (!text.empty() && (text.back() == '.' || text.back() == ' '))
    text.pop_back();
  // Without a comma the run would read no institution at all: the text is
  // then the name, with an empty country field after it.
  if (!text.empty() && text.find(',') == std::string::npos) text += ',';
  return text;
}

// A field left with no line is not added at all, so callers can pass absent texts without testing
// them.
void AddField(Record& record, const char* tag, std::vector<std::string> lines) {
  std::vector<std::string> kept;
  for (auto& line : lines) {
    // Only a line that needs it is rebuilt; a clean one, such as a long abstract, is moved on
    // without a copy.
    if (!IsClean(line)) line = Clean(line);
    if (!line.empty()) kept.push_back(std::move(line));
  }
  if (!kept.empty()) record.fields.push_back(Field{tag, std::move(kept)});
}

void AddField(Record& record, const char* tag, std::string line) {
  std::vector<std::string> lines;
  lines.push_back(std::move(line));
  AddField(record, tag, std::move(lines));
}

// Blank items are skipped before the separator is placed, so none stands at an end or doubled:
// "a", "" and "b" give "a; b".
std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    if (IsBlankText(item)) continue;
    if (!out.empty()) out += "; ";
    out += item;
  }
  return out;
}

}  // namespace

std::string ShortId(std::string_view url) {
  // With a "/" at the very end, substr starts at the length of the text, which is allowed and
  // gives an empty id.
  const auto slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url
                                                     : url.substr(slash + 1));
}

std::string BareDoi(std::string_view doi) {
  for (std::string_view prefix :
       {"https://doi.org/", "http://doi.org/", "https://dx.doi.org/",
        "http://dx.doi.org/", "doi:"}) {
    if (doi.size() >= prefix.size() &&
        Lower(doi.substr(0, prefix.size())) == prefix)
      return Clean(doi.substr(prefix.size()));
  }
  return Clean(doi);
}

PersonName SplitPersonName(std::string_view display_name) {
  const std::string name = Clean(display_name);
  if (name.empty()) return {};
  std::string surname, given, suffix;
  // A comma means the surname already stands first; the name is cut at the first one.
  if (const auto comma = name.find(','); comma != std::string::npos) {
    surname = Clean(name.substr(0, comma));
    given = Clean(name.substr(comma + 1));
  } else {
    std::vector<std::string> words = SplitWords(name);
    // More than two words are required so that taking off the suffix leaves at least a given name
    // and a surname.
    if (words.size() > 2 && IsSuffix(words.back())) {
      suffix = words.back();
      words.pop_back();
    }
    // The surname starts at the last word and grows leftwards over particles. In "Jean-Pierre van
    // der Berg" first goes from 3 to 1 and stops, as word 0 is kept for the given name. A single
    // word gives first 0, so it becomes the surname and given stays empty.
    std::size_t first = words.size() - 1;
    while (first > 1 && IsParticle(words[first - 1])) --first;
    for (std::size_t i = 0; i < words.size(); ++i) {
      std::string& part = i < first ? given : surname;
      if (!part.empty()) part += ' ';
      part += words[i];
    }
  }
  // A name with one part serves as both forms, without a comma.
  if (given.empty()) return {surname, surname};
  if (surname.empty()) return {given, given};
  // A suffix ("Jr.") stays in the full name and gives no initial.
  const std::string initials = Initials(given);
  // "John Smith Jr." thus gives "Smith, John Jr." and "Smith, J".
  if (!suffix.empty()) given += " " + suffix;
  return {surname + ", " + given, surname + ", " + initials};
}

// The cache keys institution names on id and display_name alone, so one cache must be used with a
// single names_as_written setting.
Record MakeRecord(Work work, bool names_as_written, NameCache* cache) {
  Record record;
  record.source = Source::kOpenAlex;

  // Authors and their addresses.
  std::vector<std::string> au, af;
  Addresses addresses;
  std::vector<std::pair<std::string, std::vector<std::size_t>>> reprint;
  for (const Authorship& authorship : work.authorships) {
    PersonName person = SplitPersonName(authorship.display_name.empty()
                                            ? authorship.raw_author_name
                                            : authorship.display_name);
    person.full = BracketSafe(person.full);
    // When the given name yields no initial, the short form ends in ", " and Clean takes off the
    // last blank.
    person.short_form = Clean(person.short_form);
    // AU and AF grow together, so the entries at one position belong to one person.
    if (!person.full.empty()) {
      au.push_back(person.short_form);
      af.push_back(person.full);
    }
    // This authorship's indexes into addresses: identified institutions first, then fallback
    // texts.
    std::vector<std::size_t> at;
    bool identified = false;
    for (const WorkInstitution& inst : authorship.institutions) {
      if (inst.id.empty()) continue;
      identified = true;
      auto make = [&] { return InstitutionName(inst, names_as_written); };
      // The name is copied out of the cache, which may clear itself on a later Get.
      const std::string name =
          cache != nullptr ? cache->Get(inst, make) : make();
      const std::string country =
          inst.country_code.empty() ? "" : WosCountry(inst.country_code);
      // The comma is written even without a country, so that the last field reads as an empty
      // country and not as the name.
      at.push_back(
          addresses.Add(country.empty() ? name + "," : name + ", " + country));
      // Kept per OpenAlex id, unlike the addresses: two ids written alike share a C1 line but each
      // has an entry here. The first mention of an id decides its details.
      if (std::none_of(record.institutions.begin(), record.institutions.end(),
                       [&](const Institution& known) {
                         return known.openalex_id == inst.id;
                       })) {
        Institution out{name,      inst.id, inst.ror, inst.country_code,
                        inst.type, {}};
        for (const auto& parent : inst.lineage)
          if (parent != inst.id) out.parent_ids.push_back(parent);
        record.institutions.push_back(std::move(out));
      }
    }
    // Unidentified institutions of the old schema are affiliation texts.
    std::vector<std::string> texts;
    for (const WorkInstitution& inst : authorship.institutions)
      if (inst.id.empty()) texts.push_back(inst.display_name);
    // The raw strings are used only when the authorship lists no institution of either kind;
    // otherwise they could add the same place again in another wording.
    if (!identified && texts.empty()) texts = authorship.raw_affiliations;
    for (const std::string& raw : texts) {
      std::string text = FallbackAddress(raw, names_as_written, cache);
      if (!text.empty()) at.push_back(addresses.Add(text));
    }
    // This has to come before at is moved into reprint below.
    for (std::size_t i : at) addresses.Link(i, person.full);
    // Either mark is enough. The check for an empty author_id keeps an empty entry in the work's
    // list from marking authors who have no id.
    const bool corresponding =
        authorship.is_corresponding ||
        (!authorship.author_id.empty() &&
         std::find(work.corresponding_author_ids.begin(),
                   work.corresponding_author_ids.end(), authorship.author_id) !=
             work.corresponding_author_ids.end());
    if (corresponding && !person.short_form.empty())
      reprint.emplace_back(person.short_form, std::move(at));
  }

  std::vector<std::string> c1;
  for (const Address& address : addresses.list()) {
    std::string line = "[";
    for (std::size_t i = 0; i < address.authors.size(); ++i) {
      if (i > 0) line += "; ";
      line += address.authors[i];
    }
    line += "] " + address.text + ".";
    c1.push_back(std::move(line));
  }
  std::vector<std::string> rp_pieces;
  // An author without an address still gives a piece with the name alone. Otherwise a piece reads
  // "Piwowar, H (corresponding author), Impactstory, USA"; Joined puts "; " between pieces, and
  // only the end of the whole takes a point.
  for (const auto& [name, at] : reprint) {
    if (at.empty()) rp_pieces.push_back(name + " (corresponding author)");
    for (std::size_t i : at)
      rp_pieces.push_back(name + " (corresponding author), " +
                          addresses.list()[i].text);
  }
  std::string rp = Joined(rp_pieces);
  if (!rp.empty() && rp.back() != '.') rp += '.';

  // The order of these calls is the order of the fields in the record. Each text is moved out at
  // most once and not read afterwards.
  AddField(record, "PT", PublicationType(work));
  AddField(record, "AU", std::move(au));
  AddField(record, "AF", std::move(af));
  AddField(record, "TI", std::move(work.title));
  AddField(record, "SO", std::move(work.source_name));
  AddField(record, "LA", LanguageName(work.language));
  AddField(record, "DT", DocumentType(work.type));
  AddField(record, "DE", Joined(work.keywords));
  AddField(record, "ID", Joined(work.concepts));
  AddField(record, "AB", std::move(work.abstract));
  AddField(record, "C1", std::move(c1));
  AddField(record, "RP", rp);
  AddField(record, "FU", Joined(work.funding));
  // A count of 0 is real and is written, as -1 stands for none; for the year, 0 itself means none.
  if (work.referenced_works_count >= 0)
    AddField(record, "NR", std::to_string(work.referenced_works_count));
  if (work.cited_by_count >= 0)
    AddField(record, "TC", std::to_string(work.cited_by_count));
  if (work.year > 0) AddField(record, "PY", std::to_string(work.year));
  AddField(record, "VL", std::move(work.volume));
  AddField(record, "IS", std::move(work.issue));
  AddField(record, "BP", std::move(work.first_page));
  AddField(record, "EP", std::move(work.last_page));
  AddField(record, "DI", std::move(work.doi));
  if (!work.id.empty()) AddField(record, "UT", "OPENALEX:" + work.id);
  // The work's own id is already in UT, so only the others are kept, written in the same form.
  for (const std::string& other : work.other_ids)
    if (other != work.id) record.extra_ids.push_back("OPENALEX:" + other);
  return record;
}

}  // namespace convert::openalex
