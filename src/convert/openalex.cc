// OpenAlex works, read as a stream: the bytes come in chunks of 1 MiB, each
// work is found by its bounds and parsed on its own with simdjson, so that
// memory holds one chunk and the work being read, whatever the file's size.
//
// The layouts, told apart by the first bytes:
//   {"id": ...}\n{"id": ...}\n...     JSON Lines (a work a line): the line
//                                     ends bound the works
//   {"meta": {...}, "results": [...]} an API page: the works are the
//                                     elements of "results"
//   [{...}, {...}]                    a JSON array of works
//   {...}                             one work (possibly over many lines)
// Values follow each other in one file, so concatenated pages or arrays are
// read too. Outside JSON Lines a work's bounds come from a scan that follows
// only brackets and strings; the JSON itself is checked by simdjson, whose
// DOM parser picks the fastest kernel of the machine at run time.
//
// A work larger than kMaxWorkBytes is refused: it is the memory bound.
#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/convert_errors.h"
#include "convert/openalex_work.h"
#include "convert/readers.h"

namespace convert {
namespace {

namespace dom = simdjson::dom;

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::uint64_t kMaxWorkBytes = std::uint64_t{512} << 20;

// ---- From a parsed work to openalex::Work ---------------------------------
// Members are taken leniently: one of an unexpected type counts as absent.

// A string member, or a number's digits; anything else gives "".
std::string Text(dom::element value) {
  switch (value.type()) {
    case dom::element_type::STRING:
      return std::string(std::string_view(value));
    case dom::element_type::INT64:
      return std::to_string(std::int64_t(value));
    case dom::element_type::UINT64:
      return std::to_string(std::uint64_t(value));
    default:
      return "";
  }
}

std::string Member(dom::element object, std::string_view key) {
  dom::element value;
  if (object.is_object() && object[key].get(value) == simdjson::SUCCESS)
    return Text(value);
  return "";
}

std::int64_t Integer(dom::element value, std::int64_t absent) {
  switch (value.type()) {
    case dom::element_type::INT64:
      return std::int64_t(value);
    case dom::element_type::UINT64:
      return static_cast<std::int64_t>(std::uint64_t(value) >> 1);
    case dom::element_type::DOUBLE: {
      const double number = double(value);
      return number >= 0 && number < 9e18 ? static_cast<std::int64_t>(number)
                                          : absent;
    }
    default:
      return absent;
  }
}

// The elements of an array member (the members of an object member); none
// for any other value.
std::optional<dom::array> ArrayOf(dom::element value) {
  dom::array array;
  if (value.get_array().get(array) != simdjson::SUCCESS) return std::nullopt;
  return array;
}

std::optional<dom::object> ObjectOf(dom::element value) {
  dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  return object;
}

std::vector<std::string> TextList(dom::element value) {
  std::vector<std::string> out;
  if (auto items = ArrayOf(value))
    for (dom::element item : *items) {
      std::string text = Text(item);
      if (!text.empty()) out.push_back(std::move(text));
    }
  return out;
}

// The display_name of every element (keywords, concepts), or the element
// itself when it is a string.
std::vector<std::string> NameList(dom::element value) {
  std::vector<std::string> out;
  if (auto items = ArrayOf(value))
    for (dom::element item : *items) {
      std::string text =
          item.is_string() ? Text(item) : Member(item, "display_name");
      if (!text.empty()) out.push_back(std::move(text));
    }
  return out;
}

// grants and awards: "Funder [award id]"; funders: "Funder".
void AddFunding(dom::element value, std::vector<std::string>* out) {
  if (auto items = ArrayOf(value))
    for (dom::element item : *items) {
      std::string funder = Member(item, "funder_display_name");
      if (funder.empty()) funder = Member(item, "display_name");
      std::string award = Member(item, "award_id");
      if (award.empty()) award = Member(item, "funder_award_id");
      if (funder.empty()) continue;
      std::string entry = award.empty() ? funder : funder + " [" + award + "]";
      if (std::find(out->begin(), out->end(), entry) == out->end())
        out->push_back(std::move(entry));
    }
}

openalex::WorkInstitution Institution(dom::element value) {
  openalex::WorkInstitution inst;
  if (auto members = ObjectOf(value))
    for (auto [key, member] : *members) {
      if (key == "id")
        inst.id = openalex::ShortId(Text(member));
      else if (key == "display_name")
        inst.display_name = Text(member);
      else if (key == "ror")
        inst.ror = Text(member);
      else if (key == "country_code")
        inst.country_code = Text(member);
      else if (key == "type")
        inst.type = Text(member);
      else if (key == "lineage")
        for (std::string& id : TextList(member))
          inst.lineage.push_back(openalex::ShortId(id));
    }
  return inst;
}

openalex::Authorship Authorship(dom::element value) {
  openalex::Authorship out;
  std::vector<std::string> singular;
  if (auto members = ObjectOf(value))
    for (auto [key, member] : *members) {
      if (key == "author") {
        out.display_name = Member(member, "display_name");
        out.author_id = openalex::ShortId(Member(member, "id"));
      } else if (key == "raw_author_name") {
        out.raw_author_name = Text(member);
      } else if (key == "is_corresponding") {
        out.is_corresponding = member.is_bool() && bool(member);
      } else if (key == "institutions") {
        if (auto items = ArrayOf(member))
          for (dom::element item : *items)
            out.institutions.push_back(Institution(item));
      } else if (key == "raw_affiliation_strings") {
        out.raw_affiliations = TextList(member);
      } else if (key == "raw_affiliation_string") {
        std::string text = Text(member);
        if (!text.empty()) singular.push_back(std::move(text));
      }
    }
  if (out.raw_affiliations.empty()) out.raw_affiliations = std::move(singular);
  return out;
}

// The abstract is stored as word -> positions; the words are put back in
// the order of their positions: straight into their places when the
// positions are dense (as they are), sorted otherwise, so that a hostile
// position costs no memory.
std::string Abstract(dom::element value) {
  std::vector<std::pair<std::int64_t, std::string_view>> words;
  std::int64_t highest = -1;
  if (auto members = ObjectOf(value))
    for (auto [word, positions] : *members)
      if (auto items = ArrayOf(positions))
        for (dom::element item : *items) {
          const std::int64_t position = Integer(item, -1);
          if (position < 0) continue;
          words.emplace_back(position, word);
          highest = std::max(highest, position);
        }
  std::string out;
  auto add = [&out](std::string_view word) {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
  };
  if (highest >= 0 &&
      static_cast<std::uint64_t>(highest) < 2 * words.size() + 64) {
    std::vector<std::string_view> slots(static_cast<std::size_t>(highest) + 1);
    std::vector<std::pair<std::int64_t, std::string_view>> again;
    for (const auto& [position, word] : words) {
      auto& slot = slots[static_cast<std::size_t>(position)];
      if (slot.data() == nullptr)
        slot = word;
      else
        again.emplace_back(position, word);  // a position given twice
    }
    if (again.empty()) {
      for (std::string_view word : slots) add(word);
      return out;
    }
  }
  std::stable_sort(
      words.begin(), words.end(),
      [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [position, word] : words) add(word);
  return out;
}

openalex::Work Work(dom::object object) {
  openalex::Work work;
  std::string display_name;
  for (auto [key, value] : object) {
    if (key == "id") {
      work.id = openalex::ShortId(Text(value));
    } else if (key == "doi") {
      if (std::string doi = Text(value); !doi.empty())
        work.doi = openalex::BareDoi(doi);
    } else if (key == "title") {
      work.title = Text(value);
    } else if (key == "display_name") {
      display_name = Text(value);
    } else if (key == "publication_year") {
      work.year = Integer(value, 0);
    } else if (key == "language") {
      work.language = Text(value);
    } else if (key == "type") {
      work.type = Text(value);
    } else if (key == "ids") {
      if (std::string id = Member(value, "openalex"); !id.empty())
        work.other_ids.push_back(openalex::ShortId(id));
      if (work.doi.empty()) work.doi = openalex::BareDoi(Member(value, "doi"));
    } else if (key == "merged_ids") {
      for (const std::string& id : TextList(value))
        work.other_ids.push_back(openalex::ShortId(id));
    } else if (key == "primary_location" || key == "host_venue") {
      dom::element source = value;
      if (key == "primary_location" &&
          (!value.is_object() || value["source"].get(source)))
        continue;
      // The newer primary_location wins over the older host_venue.
      if (!work.source_name.empty() && key == "host_venue") continue;
      if (std::string name = Member(source, "display_name"); !name.empty()) {
        work.source_name = std::move(name);
        work.source_type = Member(source, "type");
      }
    } else if (key == "biblio") {
      work.volume = Member(value, "volume");
      work.issue = Member(value, "issue");
      work.first_page = Member(value, "first_page");
      work.last_page = Member(value, "last_page");
    } else if (key == "cited_by_count") {
      work.cited_by_count = Integer(value, -1);
    } else if (key == "referenced_works_count") {
      work.referenced_works_count = Integer(value, -1);
    } else if (key == "referenced_works") {
      if (work.referenced_works_count < 0 && value.is_array())
        work.referenced_works_count =
            static_cast<std::int64_t>(ArrayOf(value)->size());
    } else if (key == "keywords") {
      work.keywords = NameList(value);
    } else if (key == "concepts") {
      work.concepts = NameList(value);
    } else if (key == "grants" || key == "awards" || key == "funders") {
      AddFunding(value, &work.funding);
    } else if (key == "corresponding_author_ids") {
      for (const std::string& id : TextList(value))
        work.corresponding_author_ids.push_back(openalex::ShortId(id));
    } else if (key == "abstract_inverted_index") {
      work.abstract = Abstract(value);
    } else if (key == "authorships") {
      if (auto items = ArrayOf(value))
        for (dom::element item : *items)
          work.authorships.push_back(Authorship(item));
    }
  }
  if (work.title.empty()) work.title = std::move(display_name);
  return work;
}

// ---- The byte stream -------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Reader {
 public:
  Reader(Input& in, const ReadContext& context, const RecordSink& sink)
      : in_(in), context_(context), sink_(sink) {}

  core::Status Run() {
    RETURN_IF_ERROR(SkipBom());
    for (;;) {
      std::uint64_t at = 0;
      bool more = false;
      RETURN_IF_ERROR(SkipBlanks(pos_, &at, &more));
      if (!more) return core::Status();
      const char c = Byte(at);
      if (c == '[') {
        RETURN_IF_ERROR(Elements(at + 1, &pos_));
      } else if (c == '{') {
        bool page = false;
        RETURN_IF_ERROR(IsPage(at, &page));
        if (page) {
          RETURN_IF_ERROR(Page(at + 1, &pos_));
        } else {
          std::uint64_t end = 0;
          bool newline = false;
          RETURN_IF_ERROR(ScanValue(at, &end, &newline));
          RETURN_IF_ERROR(ParseWork(at, end));
          pos_ = end;
          // A first work on one line, with its line ending next: the file
          // is JSON Lines, and line ends bound the works from here on.
          if (!newline && records_ == 1) {
            bool lines = false;
            RETURN_IF_ERROR(EndsLine(end, &lines));
            if (lines) return Lines();
          }
        }
      } else {
        return Bad(at, "expected a JSON object or array, found " + Describe(c));
      }
    }
  }

 private:
  // -- buffer: bytes [base_, base_ + filled_) of the stream --
  char Byte(std::uint64_t at) const { return buf_[at - base_]; }
  std::uint64_t Limit() const { return base_ + filled_; }

  // Reads the next chunk, dropping the bytes before `keep`. False at the end.
  core::Status More(std::uint64_t keep, bool* got) {
    *got = false;
    if (eof_) return core::Status();
    const std::size_t drop = static_cast<std::size_t>(keep - base_);
    if (drop > 0) {
      std::memmove(buf_.data(), buf_.data() + drop, filled_ - drop);
      filled_ -= drop;
      base_ = keep;
    }
    if (buf_.size() < filled_ + kChunkBytes + simdjson::SIMDJSON_PADDING)
      buf_.resize(filled_ + kChunkBytes + simdjson::SIMDJSON_PADDING);
    std::size_t n = 0;
    RETURN_IF_ERROR(in_.Read(buf_.data() + filled_, kChunkBytes, &n));
    if (n == 0) {
      eof_ = true;
      return core::Status();
    }
    filled_ += n;
    *got = true;
    return core::Status();
  }

  // Makes byte `at` available, keeping the bytes from `keep` on.
  core::Status Have(std::uint64_t at, std::uint64_t keep, bool* have) {
    while (at >= Limit()) {
      if (at - keep > kMaxWorkBytes)
        return Bad(keep, "a value larger than 512 MiB (not a work)");
      bool got = false;
      RETURN_IF_ERROR(More(keep, &got));
      if (!got) {
        *have = false;
        return core::Status();
      }
    }
    *have = true;
    return core::Status();
  }

  core::Status SkipBom() {
    bool have = false;
    RETURN_IF_ERROR(Have(2, 0, &have));
    if (have && Byte(0) == '\xef' && Byte(1) == '\xbb' && Byte(2) == '\xbf')
      pos_ = 3;
    return core::Status();
  }

  core::Status SkipBlanks(std::uint64_t from, std::uint64_t* at, bool* more) {
    for (std::uint64_t i = from;; ++i) {
      RETURN_IF_ERROR(Have(i, i, more));
      if (!*more || !IsBlank(Byte(i))) {
        *at = i;
        return core::Status();
      }
      if (Byte(i) == '\n') ++line_;
    }
  }

  core::Status EndsLine(std::uint64_t from, bool* lines) {
    for (std::uint64_t i = from;; ++i) {
      bool have = false;
      RETURN_IF_ERROR(Have(i, from, &have));
      if (!have || Byte(i) == '\n') {
        *lines = true;
        return core::Status();
      }
      if (Byte(i) != ' ' && Byte(i) != '\t' && Byte(i) != '\r') {
        *lines = false;
        return core::Status();
      }
    }
  }

  // The end (one past) of the object or array that starts at `start`,
  // following brackets and strings only; `newline` says whether a line end
  // lies inside it.
  core::Status ScanValue(std::uint64_t start, std::uint64_t* end,
                         bool* newline) {
    *newline = false;
    int depth = 0;
    bool in_string = false;
    for (std::uint64_t i = start;;) {
      bool have = false;
      RETURN_IF_ERROR(Have(i, start, &have));
      if (!have)
        return Bad(start, in_string ? "the file ends inside a string"
                                    : "the file ends inside a work");
      const char* p = buf_.data() + (i - base_);
      const char* stop = buf_.data() + filled_;
      bool split_escape = false;
      for (; p < stop; ++p) {
        const char c = *p;
        if (in_string) {
          if (c == '\\') {
            if (p + 1 == stop) {  // the escaped byte is in the next chunk
              split_escape = true;
              break;
            }
            ++p;
          } else if (c == '"') {
            in_string = false;
          } else if (c == '\n') {
            *newline = true;
          }
          continue;
        }
        if (c == '"') {
          in_string = true;
        } else if (c == '{' || c == '[') {
          ++depth;
        } else if (c == '}' || c == ']') {
          if (--depth == 0) {
            *end = base_ + static_cast<std::uint64_t>(p - buf_.data()) + 1;
            return core::Status();
          }
        } else if (c == '\n') {
          *newline = true;
        }
      }
      i = base_ + static_cast<std::uint64_t>(p - buf_.data());
      if (split_escape) {
        RETURN_IF_ERROR(Have(i + 1, start, &have));
        if (!have) return Bad(start, "the file ends inside a string");
      }
    }
  }

  // The end of the string whose opening quote is at `start`, keeping the
  // bytes from `keep` on.
  core::Status ScanString(std::uint64_t start, std::uint64_t keep,
                          std::uint64_t* end) {
    for (std::uint64_t i = start + 1;; ++i) {
      bool have = false;
      RETURN_IF_ERROR(Have(i, keep, &have));
      if (!have) return Bad(start, "the file ends inside a string");
      if (Byte(i) == '\\') {
        ++i;
      } else if (Byte(i) == '"') {
        *end = i + 1;
        return core::Status();
      }
    }
  }

  // Whether the object at `at` opens with a member of an API page.
  core::Status IsPage(std::uint64_t at, bool* page) {
    *page = false;
    std::uint64_t key = 0;
    bool more = false;
    RETURN_IF_ERROR(SkipBlanksKeeping(at + 1, at, &key, &more));
    if (!more || Byte(key) != '"') return core::Status();
    std::uint64_t end = 0;
    RETURN_IF_ERROR(ScanString(key, at, &end));
    const std::string name = Slice(key + 1, end - 1);
    *page = name == "meta" || name == "results" || name == "group_by" ||
            name == "groups";
    return core::Status();
  }

  core::Status SkipBlanksKeeping(std::uint64_t from, std::uint64_t keep,
                                 std::uint64_t* at, bool* more) {
    for (std::uint64_t i = from;; ++i) {
      RETURN_IF_ERROR(Have(i, keep, more));
      if (!*more || !IsBlank(Byte(i))) {
        *at = i;
        return core::Status();
      }
    }
  }

  std::string Slice(std::uint64_t from, std::uint64_t to) const {
    return std::string(buf_.data() + (from - base_),
                       static_cast<std::size_t>(to - from));
  }

  // The members of an API page, from after its "{": the works of
  // "results" are read, the other members passed over.
  core::Status Page(std::uint64_t from, std::uint64_t* end) {
    std::uint64_t at = from;
    bool more = false;
    for (bool first = true;; first = false) {
      RETURN_IF_ERROR(SkipBlanks(at, &at, &more));
      if (!more) return Bad(at, "the file ends inside the page");
      if (first && Byte(at) == '}') break;
      if (Byte(at) != '"')
        return Bad(at, "expected a member name in the page, found " +
                           Describe(Byte(at)));
      std::uint64_t key_end = 0;
      RETURN_IF_ERROR(ScanString(at, at, &key_end));
      const std::string key = Slice(at + 1, key_end - 1);
      RETURN_IF_ERROR(SkipBlanks(key_end, &at, &more));
      if (!more || Byte(at) != ':')
        return Bad(at, "expected \":\" after \"" + key + "\" in the page");
      RETURN_IF_ERROR(SkipBlanks(at + 1, &at, &more));
      if (!more) return Bad(at, "the file ends inside the page");
      if (key == "results") {
        if (Byte(at) != '[')
          return Bad(at, "the page's \"results\" is not an array");
        RETURN_IF_ERROR(Elements(at + 1, &at));
      } else {
        RETURN_IF_ERROR(SkipValue(at, &at));
      }
      RETURN_IF_ERROR(SkipBlanks(at, &at, &more));
      if (!more) return Bad(at, "the file ends inside the page");
      if (Byte(at) == '}') break;
      if (Byte(at) != ',')
        return Bad(at, "expected \",\" or \"}\" in the page, found " +
                           Describe(Byte(at)));
      ++at;
    }
    *end = at + 1;
    return core::Status();
  }

  // A member of a page that holds no works: an object, array, string or a
  // bare word or number.
  core::Status SkipValue(std::uint64_t at, std::uint64_t* end) {
    const char c = Byte(at);
    bool newline = false;
    if (c == '{' || c == '[') return ScanValue(at, end, &newline);
    if (c == '"') return ScanString(at, at, end);
    for (std::uint64_t i = at;; ++i) {
      bool have = false;
      RETURN_IF_ERROR(Have(i, at, &have));
      if (!have || IsBlank(Byte(i)) || Byte(i) == ',' || Byte(i) == '}' ||
          Byte(i) == ']') {
        if (i == at) return Bad(at, "expected a value, found " + Describe(c));
        *end = i;
        return core::Status();
      }
    }
  }

  // The works of an array, from after its "[" to after its "]".
  core::Status Elements(std::uint64_t from, std::uint64_t* end) {
    std::uint64_t at = from;
    bool more = false;
    for (bool first = true;; first = false) {
      RETURN_IF_ERROR(SkipBlanks(at, &at, &more));
      if (!more) return Bad(at, "the file ends inside an array of works");
      if (first && Byte(at) == ']') break;
      if (Byte(at) != '{')
        return Bad(at,
                   "a work must be a JSON object, found " + Describe(Byte(at)));
      std::uint64_t work_end = 0;
      bool newline = false;
      RETURN_IF_ERROR(ScanValue(at, &work_end, &newline));
      RETURN_IF_ERROR(ParseWork(at, work_end));
      RETURN_IF_ERROR(SkipBlanks(work_end, &at, &more));
      if (!more) return Bad(at, "the file ends inside an array of works");
      if (Byte(at) == ']') break;
      if (Byte(at) != ',')
        return Bad(at, "expected \",\" or \"]\" after a work, found " +
                           Describe(Byte(at)));
      ++at;
    }
    *end = at + 1;
    return core::Status();
  }

  // JSON Lines from pos_ on: every line that is not blank is one work.
  core::Status Lines() {
    lines_mode_ = true;
    std::uint64_t start = pos_;
    // The rest of the first work's line.
    for (;;) {
      std::uint64_t nl = 0;
      bool found = false;
      RETURN_IF_ERROR(FindNewline(start, &nl, &found));
      const std::uint64_t stop = found ? nl : Limit();
      if (start == pos_) {
        // Blanks after the first work, up to its line end.
      } else {
        std::uint64_t a = start, b = stop;
        while (a < b && IsBlank(Byte(a))) ++a;
        while (b > a && IsBlank(Byte(b - 1))) --b;
        if (a < b) RETURN_IF_ERROR(ParseWork(a, b));
      }
      if (!found) return core::Status();
      ++line_;
      start = nl + 1;
    }
  }

  core::Status FindNewline(std::uint64_t from, std::uint64_t* nl, bool* found) {
    std::uint64_t i = from;
    for (;;) {
      if (i < Limit()) {
        const void* hit = std::memchr(buf_.data() + (i - base_), '\n',
                                      static_cast<std::size_t>(Limit() - i));
        if (hit != nullptr) {
          *nl = base_ + static_cast<std::uint64_t>(
                            static_cast<const char*>(hit) - buf_.data());
          *found = true;
          return core::Status();
        }
        i = Limit();
      }
      bool have = false;
      RETURN_IF_ERROR(Have(i, from, &have));
      if (!have) {
        *found = false;
        return core::Status();
      }
    }
  }

  core::Status ParseWork(std::uint64_t start, std::uint64_t end) {
    const char* text = buf_.data() + (start - base_);
    const std::size_t len = static_cast<std::size_t>(end - start);
    // The buffer always holds the padding that simdjson reads past the end.
    dom::element doc;
    if (auto err = parser_.parse(text, len, false).get(doc))
      return Bad(start, std::string("bad JSON in the work that starts here (") +
                            simdjson::error_message(err) + ")");
    dom::object object;
    if (doc.get_object().get(object))
      return Bad(start, "a work must be a JSON object");
    ++records_;
    Record record =
        openalex::MakeRecord(Work(object), context_.names_as_written, &names_);
    record.ordinal = records_;
    return sink_(std::move(record));
  }

  static std::string Describe(char c) {
    if (c >= 0x21 && c <= 0x7e) return std::string("\"") + c + "\"";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(c)));
    return std::string("byte ") + code;
  }

  core::Status Bad(std::uint64_t at, std::string problem) const {
    const std::string position = lines_mode_ ? "line " + std::to_string(line_)
                                             : "byte " + std::to_string(at);
    return core::Status::Fail(
        errors::Damaged(context_.path, position, std::move(problem)));
  }

  Input& in_;
  const ReadContext& context_;
  const RecordSink& sink_;
  dom::parser parser_;
  openalex::NameCache names_;
  std::vector<char> buf_;
  std::uint64_t base_ = 0;
  std::size_t filled_ = 0;
  bool eof_ = false;
  std::uint64_t pos_ = 0;
  std::uint64_t line_ = 1;  // kept in JSON Lines
  bool lines_mode_ = false;
  std::uint64_t records_ = 0;
};

}  // namespace

core::Status ReadOpenAlex(Input& in, const ReadContext& context,
                          const RecordSink& sink) {
  return Reader(in, context, sink).Run();
}

}  // namespace convert
