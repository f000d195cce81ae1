// Scopus CSV exports, read with libcsv one line at a time (so that a row
// is known by the line it starts on) and turned into tagged records.
//
// The layouts met in practice:
//   - the older one: the header unquoted, authors "Smith J., Jones K.";
//   - the 2023 one: every field quoted, authors "Smith J.; Jones K.", a
//     column "Author full names" ("Smith, John (57190000000); ...");
//   - either re-saved by a spreadsheet program with ";" as delimiter;
//   - a comma file that a spreadsheet opened as one column (it split each
//     line at the ";" of the author-id list only, dropped the quotes of the
//     first quoted part of each piece) and re-saved with ";": its header is
//     one cell holding the comma header, followed by empty cells. Its rows
//     are put back together and read as comma CSV (see RejoinSplitRow);
//   - translated column headers from the Traditional-Chinese interface.
// A UTF-8 BOM is skipped; CR LF and LF end rows; quoted fields may hold
// line ends.
#include <csv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/convert_errors.h"
#include "convert/readers.h"
#include "convert/wos_names.h"

namespace convert {
namespace {

enum Column {
  kAuthors,
  kFullNames,
  kAuthorIds,
  kTitle,
  kYear,
  kSourceTitle,
  kVolume,
  kIssue,
  kPageStart,
  kPageEnd,
  kCitedBy,
  kDoi,
  kLink,
  kAffiliations,
  kAuthorsWithAffiliations,
  kAbstract,
  kAuthorKeywords,
  kIndexKeywords,
  kFunding,
  kReferences,
  kCorrespondence,
  kLanguage,
  kDocumentType,
  kEid,
  kColumnCount
};

struct HeaderName {
  const char* name;  // lower case
  Column column;
};

// The header names of every layout, English and Traditional Chinese.
// The Chinese export heads its first column, the authors, "作者關鍵字";
// that name is taken as the authors in the first column and as the author
// keywords elsewhere (see MapHeader).
constexpr HeaderName kHeaderNames[] = {
    {"authors", kAuthors},
    {"author full names", kFullNames},
    {"author(s) id", kAuthorIds},
    {"title", kTitle},
    {"year", kYear},
    {"source title", kSourceTitle},
    {"volume", kVolume},
    {"issue", kIssue},
    {"page start", kPageStart},
    {"page end", kPageEnd},
    {"cited by", kCitedBy},
    {"doi", kDoi},
    {"link", kLink},
    {"affiliations", kAffiliations},
    {"authors with affiliations", kAuthorsWithAffiliations},
    {"abstract", kAbstract},
    {"author keywords", kAuthorKeywords},
    {"index keywords", kIndexKeywords},
    {"funding details", kFunding},
    {"references", kReferences},
    {"correspondence address", kCorrespondence},
    {"language of original document", kLanguage},
    {"document type", kDocumentType},
    {"eid", kEid},
    {"作者", kAuthors},
    {"作者關鍵字", kAuthorKeywords},
    {"書名", kTitle},
    {"標題", kTitle},
    {"年份", kYear},
    {"來源出版物名稱", kSourceTitle},
    {"卷", kVolume},
    {"期", kIssue},
    {"施引文獻", kCitedBy},
    {"連結", kLink},
    {"歸屬機構", kAffiliations},
    {"摘要", kAbstract},
    {"文獻類型", kDocumentType},
};

std::string_view Trim(std::string_view text) {
  while (!text.empty() &&
         std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The parts of `text` between `separator`s, trimmed, empty ones left out.
std::vector<std::string> Split(std::string_view text,
                               std::string_view separator) {
  std::vector<std::string> parts;
  while (true) {
    const std::size_t at = text.find(separator);
    const std::string_view part = Trim(text.substr(0, at));
    if (!part.empty()) parts.emplace_back(part);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + separator.size());
  }
  return parts;
}

// A value on one line: each line end inside it (CR LF, LF or CR) and each
// tab becomes one blank.
std::string OneLine(std::string_view text) {
  text = Trim(text);
  // Three scans by memchr beat one byte by byte.
  if (text.find('\n') == std::string_view::npos &&
      text.find('\r') == std::string_view::npos &&
      text.find('\t') == std::string_view::npos)
    return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  }
  return out;
}

// The column index of each Column in a header row, -1 where absent.
using ColumnMap = std::array<int, kColumnCount>;

ColumnMap MapHeader(const std::vector<std::string>& header, int* known) {
  ColumnMap map;
  map.fill(-1);
  *known = 0;
  for (std::size_t i = 0; i < header.size(); ++i) {
    std::string name = Lower(Trim(header[i]));
    if (name.starts_with("\xEF\xBB\xBF")) name.erase(0, 3);
    for (const HeaderName& h : kHeaderNames) {
      if (name != h.name) continue;
      Column column = h.column;
      if (i == 0 && name == "作者關鍵字") column = kAuthors;
      if (map[column] < 0) {
        map[column] = static_cast<int>(i);
        ++*known;
      }
      break;
    }
  }
  return map;
}

// libcsv over text fed in pieces; the fields of each finished row are
// handed to the row callback.
class CsvRows {
 public:
  using OnRow = std::function<void(std::vector<std::string>&)>;
  CsvRows(unsigned char delimiter, OnRow on_row) : on_row_(std::move(on_row)) {
    csv_init(&parser_, CSV_STRICT_FINI);
    csv_set_delim(&parser_, delimiter);
  }
  ~CsvRows() { csv_free(&parser_); }
  CsvRows(const CsvRows&) = delete;
  CsvRows& operator=(const CsvRows&) = delete;

  // False when libcsv fails (out of memory).
  bool Feed(std::string_view text) {
    return csv_parse(&parser_, text.data(), text.size(), &OnField, &OnRowEnd,
                     this) == text.size();
  }
  // Whether the text fed so far ends inside a quoted field. libcsv only
  // reports that from csv_fini in its strict mode, which would also refuse
  // the stray quotes that real exports hold, so its state is read instead:
  // a field begun inside quotes (FIELD_BEGUN of libcsv.c, 2) whose closing
  // quote has not been seen.
  bool InQuotes() const {
    constexpr int kFieldBegun = 2;
    return parser_.quoted && parser_.pstate == kFieldBegun;
  }
  // Ends the input, handing over the last row.
  void Finish() { (void)csv_fini(&parser_, &OnField, &OnRowEnd, this); }

 private:
  // The strings of the last row are filled again in place, so that rows of
  // one width allocate nothing once their cells have grown.
  static void OnField(void* text, std::size_t size, void* data) {
    auto* self = static_cast<CsvRows*>(data);
    const char* bytes = static_cast<const char*>(text);
    if (self->count_ < self->fields_.size()) {
      self->fields_[self->count_].assign(bytes, size);
    } else {
      self->fields_.emplace_back(bytes, size);
    }
    ++self->count_;
  }
  static void OnRowEnd(int, void* data) {
    auto* self = static_cast<CsvRows*>(data);
    self->fields_.resize(self->count_);
    self->count_ = 0;
    self->on_row_(self->fields_);
  }

  csv_parser parser_;
  OnRow on_row_;
  std::vector<std::string> fields_;
  std::size_t count_ = 0;  // cells of the row being read
};

// The rows of a short text, such as a header line.
std::vector<std::vector<std::string>> ParseText(std::string_view text,
                                                unsigned char delimiter) {
  std::vector<std::vector<std::string>> rows;
  CsvRows csv(delimiter, [&](std::vector<std::string>& fields) {
    rows.push_back(fields);
  });
  if (csv.Feed(text)) csv.Finish();
  return rows;
}

// A row of the file that a spreadsheet split at ";": its cells, joined
// again with ";", are the comma line less the quotes around the first
// quoted part of each piece. Read as comma CSV, the authors ("Yu, X.,
// Xing, S.") fall apart at their commas and the author ids run into the
// title ("59483162900;55584305000;,The relationship..."); everything from
// the year on is whole. This puts the authors together again and parts
// ids and title, when the result has as many fields as the header.
std::vector<std::string> RejoinSplitRow(const std::vector<std::string>& cells,
                                        std::size_t header_size) {
  std::size_t used = cells.size();
  while (used > 0 && cells[used - 1].empty()) --used;
  std::string line;
  for (std::size_t i = 0; i < used; ++i) {
    if (i > 0) line += ';';
    line += cells[i];
  }
  std::vector<std::vector<std::string>> rows = ParseText(line, ',');
  if (rows.empty()) return {};
  std::vector<std::string> fields = std::move(rows.front());
  if (fields.size() <= header_size) return fields;
  for (std::size_t j = 1; j < fields.size(); ++j) {
    const std::size_t join = fields[j].find(";,");
    if (join == std::string::npos) continue;
    std::vector<std::string> mended;
    std::string authors;
    for (std::size_t i = 0; i < j; ++i) {
      if (i > 0) authors += ',';
      authors += fields[i];
    }
    mended.push_back(std::move(authors));
    mended.push_back(fields[j].substr(0, join + 1));
    mended.push_back(fields[j].substr(join + 2));
    mended.insert(mended.end(), fields.begin() + static_cast<long>(j) + 1,
                  fields.end());
    if (mended.size() == header_size) return mended;
    break;
  }
  return fields;
}

// HTML character references that some exports leave in their text
// ("Ghent University &#x2013; imec"): written as the characters, so that
// their ";" does not part an affiliation list.
void DecodeEntities(std::string* text) {
  if (text->find('&') == std::string::npos) return;
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"&amp;", "&"},
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&quot;", "\""},
      {"&apos;", "'"}};
  std::string out;
  out.reserve(text->size());
  std::string_view in = *text;
  for (std::size_t i = 0; i < in.size();) {
    if (in[i] != '&') {
      out += in[i++];
      continue;
    }
    bool done = false;
    for (const auto& [name, value] : kNamed) {
      if (in.substr(i, name.size()) == name) {
        out += value;
        i += name.size();
        done = true;
        break;
      }
    }
    if (done) continue;
    const std::size_t semi = in.find(';', i);
    if (in.substr(i, 2) == "&#" && semi != std::string_view::npos &&
        semi - i <= 9) {
      const bool hex =
          i + 2 < in.size() && (in[i + 2] == 'x' || in[i + 2] == 'X');
      const std::string_view digits =
          in.substr(i + (hex ? 3 : 2), semi - i - (hex ? 3 : 2));
      std::uint32_t cp = 0;
      bool ok = !digits.empty();
      for (char c : digits) {
        const int d =
            std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : (hex && std::isxdigit(static_cast<unsigned char>(c)))
                ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                : -1;
        if (d < 0) ok = false;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d < 0 ? 0 : d);
      }
      if (ok && cp > 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
        if (cp < 0x80) {
          out += static_cast<char>(cp);
        } else if (cp < 0x800) {
          out += static_cast<char>(0xC0 | (cp >> 6));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
          out += static_cast<char>(0xE0 | (cp >> 12));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (cp >> 18));
          out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        i = semi + 1;
        continue;
      }
    }
    out += in[i++];
  }
  *text = std::move(out);
}

// "P.-A." or "A.M." or "JK": the initials of a Scopus author name (at
// most two letters between stops, a stop or capitals only).
bool IsInitials(std::string_view token) {
  token = Trim(token);
  if (token.empty() || token.find(' ') != std::string_view::npos) return false;
  int run = 0;
  bool letter = false;
  bool stop = false;
  bool lower = false;
  for (char c : token) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u) || u >= 0xC0) {  // a letter, or a UTF-8 lead byte
      letter = true;
      lower = lower || std::islower(u);
      if (++run > 2) return false;
    } else if (u >= 0x80) {
      // a UTF-8 continuation byte
    } else if (c == '.' || c == '-') {
      stop = stop || c == '.';
      run = 0;
    } else {
      return false;
    }
  }
  const auto first = static_cast<unsigned char>(token.front());
  return letter && (stop || !lower) && (std::isupper(first) || first >= 0xC0);
}

// "Smith J.K." or "Smith, J.K." or "J.K. Smith" -> "Smith, JK", the
// export's form of an author.
std::string AuthorName(std::string_view name) {
  name = Trim(name);
  std::string surname;
  std::string_view initials;
  if (const std::size_t comma = name.find(','); comma != std::string::npos) {
    surname = Trim(name.substr(0, comma));
    initials = Trim(name.substr(comma + 1));
  } else if (const std::size_t blank = name.rfind(' ');
             blank != std::string::npos && IsInitials(name.substr(blank + 1))) {
    surname = Trim(name.substr(0, blank));
    initials = name.substr(blank + 1);
  } else if (const std::size_t first = name.find(' ');
             first != std::string::npos && IsInitials(name.substr(0, first))) {
    surname = Trim(name.substr(first + 1));
    initials = name.substr(0, first);
  } else {
    return std::string(name);
  }
  std::string out = surname + ", ";
  for (char c : initials)
    if (std::isalpha(static_cast<unsigned char>(c)) ||
        static_cast<unsigned char>(c) >= 0x80)
      out += c;
  if (out.ends_with(", ")) out.resize(out.size() - 2);
  return out;
}

// The authors of the "Authors" column: ";"-separated in the 2023 layout,
// ","-separated before; in the one-column re-save also "Yu, X., Xing, S.".
std::vector<std::string> SplitAuthors(std::string_view text) {
  if (text.find(';') != std::string_view::npos) return Split(text, ";");
  std::vector<std::string> parts = Split(text, ",");
  std::vector<std::string> authors;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i + 1 < parts.size() && !IsInitials(parts[i]) &&
        IsInitials(parts[i + 1])) {
      authors.push_back(parts[i] + ", " + parts[i + 1]);
      ++i;
    } else {
      authors.push_back(parts[i]);
    }
  }
  return authors;
}

bool NoAuthor(std::string_view name) { return name.starts_with("[No author"); }

// The references: "; " parts them, but in the newest layout it also
// parts the authors of one reference, so there a reference ends only
// where the "; " follows its closing ")" (the year, "(2017)").
std::vector<std::string> SplitReferences(std::string_view text,
                                         bool semicolon_authors) {
  if (!semicolon_authors) return Split(text, "; ");
  std::vector<std::string> refs;
  std::size_t start = 0;
  for (std::size_t at = text.find("; "); at != std::string_view::npos;
       at = text.find("; ", at + 2)) {
    if (at > 0 && text[at - 1] == ')') {
      const std::string_view ref = Trim(text.substr(start, at - start));
      if (!ref.empty()) refs.emplace_back(ref);
      start = at + 2;
    }
  }
  const std::string_view ref = Trim(text.substr(start));
  if (!ref.empty()) refs.emplace_back(ref);
  return refs;
}

// The institution an address names (its first field) among the record's
// institutions, once; Scopus gives it no identifiers.
void NameInstitution(const std::string& address, Record* record) {
  const std::string name = address.substr(0, address.find(','));
  for (const Institution& i : record->institutions)
    if (i.name == name) return;
  Institution institution;
  institution.name = name;
  record->institutions.push_back(std::move(institution));
}

class ScopusReader {
 public:
  ScopusReader(const ReadContext& context, const RecordSink& sink)
      : context_(context), sink_(sink), addresses_(context.names_as_written) {}

  core::Status Read(Input& in);

 private:
  core::Status ReadHeader(std::string_view line);
  void OnRow(std::vector<std::string>& cells);
  core::Status MakeRecord(const std::vector<std::string>& row);
  std::string_view Cell(const std::vector<std::string>& row, Column c) const {
    const int i = columns_[c];
    if (i < 0 || static_cast<std::size_t>(i) >= row.size()) return {};
    return Trim(row[static_cast<std::size_t>(i)]);
  }
  core::Status Damaged(std::uint64_t line, std::string problem) const {
    return core::Status::Fail(errors::Damaged(
        context_.path, "line " + std::to_string(line), std::move(problem)));
  }

  const ReadContext& context_;
  const RecordSink& sink_;
  AddressCache addresses_;
  ColumnMap columns_{};
  std::size_t header_size_ = 0;
  unsigned char delimiter_ = ',';
  bool split_rows_ = false;     // the one-column re-save
  std::uint64_t line_ = 1;      // of the text being fed
  std::uint64_t row_line_ = 2;  // where the current row starts
  std::uint64_t ordinal_ = 0;
  core::Status status_;
};

core::Status ScopusReader::ReadHeader(std::string_view line) {
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  int known_comma = 0;
  int known_semicolon = 0;
  const auto comma_rows = ParseText(line, ',');
  const auto semicolon_rows = ParseText(line, ';');
  const std::vector<std::string> empty;
  const auto& by_comma = comma_rows.empty() ? empty : comma_rows.front();
  const auto& by_semicolon =
      semicolon_rows.empty() ? empty : semicolon_rows.front();
  const ColumnMap comma_map = MapHeader(by_comma, &known_comma);
  const ColumnMap semicolon_map = MapHeader(by_semicolon, &known_semicolon);
  if (known_semicolon > known_comma) {
    delimiter_ = ';';
    columns_ = semicolon_map;
    header_size_ = by_semicolon.size();
  } else {
    columns_ = comma_map;
    header_size_ = by_comma.size();
    // One cell with the comma header, then only empty cells: the
    // one-column re-save.
    if (by_semicolon.size() > 1 &&
        std::all_of(by_semicolon.begin() + 1, by_semicolon.end(),
                    [](const std::string& c) { return Trim(c).empty(); })) {
      const auto inner = ParseText(by_semicolon.front(), ',');
      int known_inner = 0;
      if (!inner.empty()) {
        const ColumnMap inner_map = MapHeader(inner.front(), &known_inner);
        if (known_inner >= known_comma) {
          delimiter_ = ';';
          split_rows_ = true;
          columns_ = inner_map;
          header_size_ = inner.front().size();
          known_comma = known_inner;
        }
      }
    }
  }
  if (std::max(known_comma, known_semicolon) < 2 ||
      (columns_[kTitle] < 0 && columns_[kEid] < 0 && columns_[kDoi] < 0))
    return Damaged(1, "the header names no Scopus columns");
  if (columns_[kAffiliations] < 0 && columns_[kAuthorsWithAffiliations] < 0 &&
      context_.note)
    context_.note(
        "no affiliation columns: the file gives no addresses and no network");
  return {};
}

void ScopusReader::OnRow(std::vector<std::string>& cells) {
  row_line_ = line_ + 1;
  if (!status_.ok()) return;
  if (split_rows_) cells = RejoinSplitRow(cells, header_size_);
  for (std::string& cell : cells) DecodeEntities(&cell);
  status_ = MakeRecord(cells);
}

core::Status ScopusReader::MakeRecord(const std::vector<std::string>& row) {
  if (std::all_of(row.begin(), row.end(),
                  [](const std::string& c) { return Trim(c).empty(); }))
    return {};
  Record record;
  record.source = Source::kScopus;
  record.ordinal = ++ordinal_;
  const auto add = [&](const char* tag, std::vector<std::string> lines) {
    std::erase_if(lines, [](const std::string& l) { return l.empty(); });
    if (!lines.empty()) record.fields.push_back({tag, std::move(lines)});
  };
  const auto add1 = [&](const char* tag, std::string_view value) {
    add(tag, {OneLine(value)});
  };

  // Authors, in the export's form, and the names the addresses link by:
  // the full names where the export gives them, else the same short ones.
  const std::string_view authors_text = Cell(row, kAuthors);
  const bool semicolon_authors = authors_text.find(';') != std::string::npos;
  std::vector<std::string> au;
  for (const std::string& a : SplitAuthors(authors_text))
    if (!NoAuthor(a)) au.push_back(AuthorName(OneLine(a)));
  std::vector<std::string> af;
  for (const std::string& f : Split(Cell(row, kFullNames), ";")) {
    std::string name = OneLine(f);
    if (name.ends_with(")")) {
      const std::size_t open = name.rfind(" (");
      if (open != std::string::npos) name.resize(open);
    }
    af.push_back(std::move(name));
  }
  if (af.size() != au.size()) af = au;

  std::string type = OneLine(Cell(row, kDocumentType));
  std::string pt = "J";
  if (type == "Book" || type == "Book Chapter") pt = "B";
  if (type.starts_with("Conference")) {
    pt = "C";
    type = type == "Conference Paper" ? "Proceedings Paper" : type;
  }
  add1("PT", pt);
  add("AU", au);
  add("AF", af);
  add1("TI", Cell(row, kTitle));
  add1("SO", Cell(row, kSourceTitle));
  add1("LA", Cell(row, kLanguage));
  add1("DT", type);
  add1("DE", Cell(row, kAuthorKeywords));
  add1("ID", Cell(row, kIndexKeywords));
  add1("AB", Cell(row, kAbstract));

  // Addresses: one C1 line an affiliation, its authors in brackets, found
  // by the affiliation's text in their "Authors with affiliations" entry
  // (entry i belongs to author i; "Smith J., Aff one, Aff two").
  const std::vector<std::string> affiliations =
      Split(Cell(row, kAffiliations), "; ");
  const std::vector<std::string> entries =
      Split(Cell(row, kAuthorsWithAffiliations), "; ");
  std::vector<std::vector<std::size_t>> linked(affiliations.size());
  if (entries.size() == af.size()) {
    for (std::size_t a = 0; a < entries.size(); ++a)
      for (std::size_t j = 0; j < affiliations.size(); ++j)
        if (entries[a].find(affiliations[j]) != std::string::npos)
          linked[j].push_back(a);
  }
  std::vector<std::string> c1;
  for (std::size_t j = 0; j < affiliations.size(); ++j) {
    const std::string& address = addresses_.Get(OneLine(affiliations[j]));
    if (address.empty()) continue;
    std::string line;
    if (!linked[j].empty()) {
      line = "[";
      for (std::size_t k = 0; k < linked[j].size(); ++k) {
        if (k > 0) line += "; ";
        line += af[linked[j][k]];
      }
      line += "] ";
    }
    line += address;
    line += '.';
    c1.push_back(std::move(line));
    NameInstitution(address, &record);
  }
  // Without an "Affiliations" column the entries give the addresses.
  if (affiliations.empty()) {
    for (std::size_t a = 0; a < entries.size(); ++a) {
      std::string_view entry = entries[a];
      // Drop the name: "Smith J., " or "Smith, J., ".
      std::size_t skip = entry.find(", ");
      if (skip != std::string::npos && skip + 2 < entry.size() &&
          IsInitials(
              entry.substr(skip + 2, entry.find(',', skip + 2) - (skip + 2))))
        skip = entry.find(", ", skip + 2);
      if (skip == std::string::npos) continue;
      const std::string& address =
          addresses_.Get(OneLine(entry.substr(skip + 2)));
      if (address.empty()) continue;
      std::string line = a < af.size() ? "[" + af[a] + "] " : "";
      c1.push_back(line + address + ".");
      NameInstitution(address, &record);
    }
  }
  add("C1", c1);

  // Correspondence: "Smith J.; Address; email: x@y", one a line.
  std::string rp;
  std::vector<std::string> emails;
  for (const std::string& entry : Split(Cell(row, kCorrespondence), "\n")) {
    std::vector<std::string> parts = Split(entry, "; ");
    std::string name;
    std::string where;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].starts_with("email:")) {
        emails.push_back(std::string(Trim(parts[i].substr(6))));
      } else if (i == 0) {
        name = AuthorName(parts[i]);
      } else {
        if (!where.empty()) where += ", ";
        where += parts[i];
      }
    }
    if (name.empty()) continue;
    if (!rp.empty()) rp += "; ";
    rp += name + " (corresponding author)";
    const std::string& address = addresses_.Get(OneLine(where));
    if (!address.empty()) rp += ", " + address;
    rp += '.';
  }
  add1("RP", rp);
  std::string em;
  for (const std::string& e : emails) em += (em.empty() ? "" : "; ") + e;
  add1("EM", em);
  add1("FU", Cell(row, kFunding));
  std::vector<std::string> cr;
  for (const std::string& r :
       SplitReferences(Cell(row, kReferences), semicolon_authors))
    cr.push_back(OneLine(r));
  if (!cr.empty()) {
    const std::string nr = std::to_string(cr.size());
    add("CR", std::move(cr));
    add1("NR", nr);
  }
  add1("TC", Cell(row, kCitedBy));
  add1("PY", Cell(row, kYear));
  add1("VL", Cell(row, kVolume));
  add1("IS", Cell(row, kIssue));
  add1("BP", Cell(row, kPageStart));
  add1("EP", Cell(row, kPageEnd));
  std::string doi = OneLine(Cell(row, kDoi));
  for (const char* prefix : {"https://doi.org/", "http://doi.org/",
                             "https://dx.doi.org/", "http://dx.doi.org/"})
    if (Lower(doi).starts_with(prefix)) doi.erase(0, std::strlen(prefix));
  add1("DI", doi);
  std::string eid = OneLine(Cell(row, kEid));
  if (eid.empty()) {
    // The record's link carries it: "...record.uri?eid=2-s2.0-850...&doi=".
    const std::string_view link = Cell(row, kLink);
    const std::size_t at = link.find("eid=");
    if (at != std::string::npos)
      eid = link.substr(at + 4, link.find('&', at) - (at + 4));
  }
  if (!eid.empty()) add1("UT", "SCOPUS:" + eid);
  return sink_(std::move(record));
}

core::Status ScopusReader::Read(Input& in) {
  std::vector<char> buffer(1 << 20);
  std::string pending;  // a line not yet ended
  bool header_done = false;
  std::unique_ptr<CsvRows> csv;

  // Feeds one line (with its line end) to the parser.
  const auto feed = [&](std::string_view text) -> core::Status {
    if (!header_done) {
      header_done = true;
      RETURN_IF_ERROR(ReadHeader(text));
      csv = std::make_unique<CsvRows>(
          delimiter_,
          [this](std::vector<std::string>& cells) { OnRow(cells); });
      line_ = 2;
      return {};
    }
    if (!csv->Feed(text))
      return Damaged(row_line_, "the CSV reader ran out of memory");
    ++line_;
    return status_;
  };

  while (true) {
    std::size_t got = 0;
    RETURN_IF_ERROR(in.Read(buffer.data(), buffer.size(), &got));
    if (got == 0) break;
    std::string_view chunk(buffer.data(), got);
    while (!chunk.empty()) {
      const std::size_t end = chunk.find('\n');
      if (end == std::string_view::npos) {
        pending.append(chunk);
        break;
      }
      if (pending.empty()) {
        RETURN_IF_ERROR(feed(chunk.substr(0, end + 1)));
      } else {
        pending.append(chunk.substr(0, end + 1));
        RETURN_IF_ERROR(feed(pending));
        pending.clear();
      }
      chunk.remove_prefix(end + 1);
    }
  }
  if (!pending.empty()) RETURN_IF_ERROR(feed(pending));
  if (!header_done) return Damaged(1, "the file is empty");
  if (csv->InQuotes())
    return Damaged(row_line_,
                   "a quoted field that starts in this row is not closed by "
                   "the end of the file");
  csv->Finish();
  return status_;
}

}  // namespace

core::Status ReadScopusCsv(Input& in, const ReadContext& context,
                           const RecordSink& sink) {
  ScopusReader reader(context, sink);
  return reader.Read(in);
}

}  // namespace convert
