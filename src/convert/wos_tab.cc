// Web of Science tab-delimited: a header row, then one record a row, the
// fields separated by tabs and never quoted:
//
//   [BOM]PT<TAB>AU<TAB>BA<TAB>...<TAB>UT<TAB>PM<TAB>...[<TAB>]<line end>
//   J<TAB>Smith, J; Jones, K<TAB><TAB>...
//
// The header names the columns by their tags, or (newer exports) by their
// full names ("Publication Type", "Authors", ...); older exports end every
// row with one empty field more than the header has. Fields holding lists
// ("Smith, J; Jones, K") become one line a value, as the plain text writes
// them; addresses are split at "; " outside their bracketed author lists.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/convert_errors.h"
#include "convert/line_reader.h"
#include "convert/readers.h"

namespace convert {
namespace {

// The full names of the columns, as the header of newer exports writes
// them, with the tags they stand for.
constexpr std::pair<std::string_view, std::string_view> kFullNames[] = {
    {"Publication Type", "PT"},
    {"Authors", "AU"},
    {"Book Authors", "BA"},
    {"Book Editors", "BE"},
    {"Book Group Authors", "GP"},
    {"Author Full Names", "AF"},
    {"Book Author Full Names", "BF"},
    {"Group Authors", "CA"},
    {"Article Title", "TI"},
    {"Source Title", "SO"},
    {"Book Series Title", "SE"},
    {"Book Series Subtitle", "BS"},
    {"Language", "LA"},
    {"Document Type", "DT"},
    {"Conference Title", "CT"},
    {"Conference Date", "CY"},
    {"Conference Location", "CL"},
    {"Conference Sponsor", "SP"},
    {"Conference Host", "HO"},
    {"Author Keywords", "DE"},
    {"Keywords Plus", "ID"},
    {"Abstract", "AB"},
    {"Addresses", "C1"},
    {"Affiliations", "C3"},
    {"Reprint Addresses", "RP"},
    {"Email Addresses", "EM"},
    {"Researcher Ids", "RI"},
    {"ORCIDs", "OI"},
    {"Funding Orgs", "FU"},
    {"Funding Name Preferred", "FP"},
    {"Funding Text", "FX"},
    {"Cited References", "CR"},
    {"Cited Reference Count", "NR"},
    {"Times Cited, WoS Core", "TC"},
    {"Times Cited, All Databases", "Z9"},
    {"180 Day Usage Count", "U1"},
    {"Since 2013 Usage Count", "U2"},
    {"Publisher", "PU"},
    {"Publisher City", "PI"},
    {"Publisher Address", "PA"},
    {"ISSN", "SN"},
    {"eISSN", "EI"},
    {"ISBN", "BN"},
    {"Journal Abbreviation", "J9"},
    {"Journal ISO Abbreviation", "JI"},
    {"Publication Date", "PD"},
    {"Publication Year", "PY"},
    {"Volume", "VL"},
    {"Issue", "IS"},
    {"Part Number", "PN"},
    {"Supplement", "SU"},
    {"Special Issue", "SI"},
    {"Meeting Abstract", "MA"},
    {"Start Page", "BP"},
    {"End Page", "EP"},
    {"Article Number", "AR"},
    {"DOI", "DI"},
    {"DOI Link", "DL"},
    {"Book DOI", "D2"},
    {"Early Access Date", "EA"},
    {"Number of Pages", "PG"},
    {"WoS Categories", "WC"},
    {"Web of Science Index", "WE"},
    {"Research Areas", "SC"},
    {"IDS Number", "GA"},
    {"Pubmed Id", "PM"},
    {"Open Access Designations", "OA"},
    {"Highly Cited Status", "HC"},
    {"Hot Paper Status", "HP"},
    {"Date of Export", "DA"},
    {"UT (Unique WOS ID)", "UT"},
};

// How a column's value becomes lines.
enum class Split { kNone, kList, kAddresses, kReprints };

Split SplitOf(std::string_view tag) {
  if (tag == "AU" || tag == "AF" || tag == "BA" || tag == "BF" || tag == "BE" ||
      tag == "CR") {
    return Split::kList;
  }
  if (tag == "C1") return Split::kAddresses;
  if (tag == "RP") return Split::kReprints;
  return Split::kNone;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A tag: two capitals or digits, as the plain text has them.
bool IsTag(std::string_view text) {
  if (text.size() != 2) return false;
  for (char c : text) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::string TagOf(std::string_view name) {
  name = Trim(name);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    name = name.substr(1, name.size() - 2);
  }
  if (IsTag(name)) return std::string(name);
  for (const auto& [full, tag] : kFullNames) {
    if (name == full) return std::string(tag);
  }
  return "";  // a column the plain text has no tag for
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      cells.push_back(line.substr(start));
      return cells;
    }
    cells.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

void AddLine(std::string_view value, std::vector<std::string>* lines) {
  value = Trim(value);
  if (!value.empty()) lines->emplace_back(value);
}

// Splits at "; ": everywhere (kList), outside brackets (kAddresses, each
// address ending with "." as the plain text writes it), or after a "."
// (kReprints, whose addresses end with one).
std::vector<std::string> SplitValue(std::string_view value, Split split) {
  std::vector<std::string> lines;
  if (split == Split::kNone) {
    AddLine(value, &lines);
    return lines;
  }
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < value.size(); ++i) {
    const char c = value[i];
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    if (c != ';' || value[i + 1] != ' ') continue;
    if (split == Split::kAddresses && depth != 0) continue;
    if (split == Split::kReprints && (i == 0 || value[i - 1] != '.')) continue;
    AddLine(value.substr(start, i - start), &lines);
    start = i + 2;
  }
  AddLine(value.substr(start), &lines);
  if (split == Split::kAddresses) {
    for (std::string& line : lines) {
      if (line.back() != '.') line += '.';
    }
  }
  return lines;
}

}  // namespace

core::Status ReadWosTab(Input& in, const ReadContext& context,
                        const RecordSink& sink) {
  LineReader lines(in);
  std::vector<std::string> tags;
  bool header = true;
  std::uint64_t ordinal = 0;
  for (;;) {
    std::string_view line;
    bool more = false;
    RETURN_IF_ERROR(lines.Next(&line, &more));
    if (!more) break;
    line = WithoutLineEnd(line);
    if (header) {
      if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
      for (std::string_view name : SplitTabs(line)) tags.push_back(TagOf(name));
      bool any = false;
      for (const std::string& tag : tags)
        any = any || tag == "PT" || tag == "UT";
      if (!any) {
        return core::Status::Fail(errors::Damaged(
            context.path, "line 1", "the header row names no PT or UT column"));
      }
      header = false;
      continue;
    }
    if (Trim(line).empty()) continue;
    const std::vector<std::string_view> cells = SplitTabs(line);
    Record record;
    record.source = Source::kWos;
    record.ordinal = ++ordinal;
    // Cells beyond the header (the trailing empty field of older exports)
    // have no tag and are passed over.
    for (std::size_t i = 0; i < cells.size() && i < tags.size(); ++i) {
      if (tags[i].empty()) continue;
      std::vector<std::string> values = SplitValue(cells[i], SplitOf(tags[i]));
      if (values.empty()) continue;
      record.fields.push_back(Field{tags[i], std::move(values)});
    }
    RETURN_IF_ERROR(sink(std::move(record)));
  }
  return core::Status();
}

}  // namespace convert
