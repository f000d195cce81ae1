/*
 * Builds the whole report as one HTML string from a Figures value. ReportPage writes the head, the
 * navigation, the sections and last the data and the scripts. Navigation and sections both come
 * from kSections, a table of id, title and writer function, so the two keep the same entries and
 * order. The writers append to the one string they are handed; most fill an HtmlTable with plain
 * text, which AppendTable turns into markup by way of AppendHtml, while the notes are literal
 * markup. Rows keep the order they have in Figures: nothing is sorted here.
 */
#include "report/html_page.h"

#include <cstdio>

#include "report/html_text.h"
#include "report/page_assets.h"
#include "report/report_data.h"
#include "report/svg_map.h"
#include "report/variants_page.h"

namespace report {
namespace {

std::string Count(std::int64_t n) { return std::to_string(n); }

// A zero whole gives "0.0%" instead of a division by zero, which a report without addresses or
// institutions would reach. The product is taken in double, so 100 times a large count cannot
// overflow: 1 of 3 gives "33.3%". Even the largest 64-bit count over 1 prints 21 digits, a point,
// a decimal and the sign, which fits the buffer.
std::string Percent(std::int64_t part, std::int64_t whole) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f%%",
                whole == 0 ? 0.0
                           : 100.0 * static_cast<double>(part) /
                                 static_cast<double>(whole));
  return buffer;
}

std::string NameOrNone(const std::string& name, const char* none) {
  return name.empty() ? std::string(none) : name;
}

// --- Sections -------------------------------------------------------------

void SummarySection(const Figures& f, std::string* out) {
  const Summary& s = f.summary;
  // The note does not end the section: the table below still follows, with its counts as they are.
  if (s.addresses == 0) {
    *out +=
        "<p class=\"note\"><strong>No addresses.</strong> The run "
        "directories hold no address that takes part in the network, so "
        "there are no institutions, countries or pairs to show.</p>";
  }
  HtmlTable t;
  t.columns = {{"Figure"}, {"Value", true}};
  auto row = [&](std::string label, std::string value) {
    t.rows.push_back({std::move(label), std::move(value)});
  };
  // A single run needs no such row; ReportPage names the runs under its heading by the same test.
  if (s.runs > 1) row("Runs combined", Count(s.runs));
  row("Records", Count(s.records));
  row("Records with addresses", Count(s.records_with_addresses));
  row("Addresses", Count(s.addresses));
  row("Institutions", Count(s.institutions));
  row("Edges (pairs of institutions, self-pairs included)", Count(s.edges));
  row("Self-pairs (two addresses of one institution in a record)",
      Count(s.self_pairs));
  row("Edges that fmtrx.net drops (fractional count rounds to 0)",
      Count(s.dropped_edges));
  row("Connected components", Count(s.components));
  // With 40 of 160 institutions the cell reads "40 institutions (25.0% of the institutions)".
  row("Largest component", Count(s.largest_component) + " institutions (" +
                               Percent(s.largest_component, s.institutions) +
                               " of the institutions)");
  row("Countries", Count(s.countries));
  AppendTable(t, out);

  // One row per run adds something only when there are several. Runs are numbered from 1 by their
  // place in f.runs, so that order has to be the one the user gave.
  if (f.runs.size() > 1) {
    HtmlTable runs;
    runs.caption = "Runs, in the order given";
    runs.columns = {{"Run", true},
                    {"Records", true},
                    {"Records with addresses", true},
                    {"Addresses", true}};
    for (std::size_t i = 0; i < f.runs.size(); ++i) {
      runs.rows.push_back({Count(static_cast<std::int64_t>(i + 1)),
                           Count(f.runs[i].records),
                           Count(f.runs[i].records_with_addresses),
                           Count(f.runs[i].addresses)});
    }
    AppendTable(runs, out);
  }
}

void MapSection(const Figures& f, std::string* out) { AppendMap(f, out); }

// `rows` holds indexes into f.institutions, already ranked and cut to length, so one function
// serves all three rankings. Each index must be below f.institutions.size(), as the lookup is
// unchecked. The number in the first column is the place in `rows`; institutions with equal
// figures still get different numbers.
HtmlTable InstitutionTable(const Figures& f, std::string caption,
                           const std::vector<std::uint32_t>& rows) {
  HtmlTable t;
  t.caption = std::move(caption);
  t.columns = {{"#", true},
               {"Institution", false, true},
               {"Country"},
               {"Addresses", true},
               {"Degree", true},
               {"Strength", true},
               {"Fractional strength", true}};
  // Shown in place of the whole table when `rows` is empty; see AppendTable.
  t.empty = "No institutions.";
  std::int64_t rank = 0;
  for (std::uint32_t i : rows) {
    const InstitutionRow& r = f.institutions[i];
    t.rows.push_back({Count(++rank), NameOrNone(r.name, "(no name)"),
                      NameOrNone(r.country, "(none)"), Count(r.addresses),
                      Count(r.degree), Count(r.strength),
                      ShortFraction(r.fstrength)});
  }
  return t;
}

void InstitutionsSection(const Figures& f, std::string* out) {
  *out +=
      "<p class=\"note\">Degree: the other institutions an institution "
      "shares a record with. Strength: the sum of its pair counts with "
      "them (fractional: 2/N&#178; per pair of a record with N addresses). "
      "Self-pairs count in neither. Country: the most frequent country of "
      "its addresses.</p>";
  AppendTable(InstitutionTable(f, "Top " + Count(kTopRows) + " by addresses",
                               f.top_by_addresses),
              out);
  AppendTable(InstitutionTable(f, "Top " + Count(kTopRows) + " by degree",
                               f.top_by_degree),
              out);
  AppendTable(
      InstitutionTable(f, "Top " + Count(kTopRows) + " by fractional strength",
                       f.top_by_strength),
      out);
}

// Used for institutions and countries alike: `entity` only makes the headings, so "Country" gives
// "Country A" and "Country B". Column A takes the pair's low_name and column B its high_name.
HtmlTable PairTable(std::string caption, std::string entity,
                    const std::vector<PairRow>& rows) {
  HtmlTable t;
  t.caption = std::move(caption);
  t.columns = {{"#", true},
               {entity + " A", false, true},
               {entity + " B", false, true},
               {"Count", true},
               {"Fractional count", true}};
  t.empty = "No pairs.";
  std::int64_t rank = 0;
  for (const PairRow& p : rows) {
    t.rows.push_back({Count(++rank), NameOrNone(p.low_name, "(no name)"),
                      NameOrNone(p.high_name, "(no name)"), Count(p.edge.count),
                      ShortFraction(p.edge.millionths)});
  }
  return t;
}

void PairsSection(const Figures& f, std::string* out) {
  *out +=
      "<p class=\"note\">Pairs of two different institutions; self-pairs "
      "are left out.</p>";
  AppendTable(PairTable("Top " + Count(kTopRows) + " pairs by count",
                        "Institution", f.top_pairs_by_count),
              out);
  AppendTable(PairTable("Top " + Count(kTopRows) + " pairs by fractional count",
                        "Institution", f.top_pairs_by_fraction),
              out);
}

void CountriesSection(const Figures& f, std::string* out) {
  *out +=
      "<p class=\"note\">Countries as the import derived them from the "
      "addresses (cs.country); country.net and fcountry.net hold the whole "
      "country network, domestic pairs as self-pairs.</p>";
  HtmlTable t;
  t.caption = "Countries by addresses";
  t.columns = {{"#", true},         {"Country", false, true},
               {"Addresses", true}, {"Share", true},
               {"Records", true},   {"Domestic pairs", true}};
  t.empty = "No countries.";
  std::int64_t rank = 0;
  for (const CountryRow& c : f.countries) {
    // The share is taken of all addresses in the summary, not of those in the listed rows: 25 of
    // 200 addresses read "12.5%".
    t.rows.push_back({Count(++rank), NameOrNone(c.name, "(none)"),
                      Count(c.addresses),
                      Percent(c.addresses, f.summary.addresses),
                      Count(c.records), Count(c.domestic)});
  }
  AppendTable(t, out);
  AppendTable(PairTable("Top " + Count(kTopRows) + " country pairs", "Country",
                        f.top_country_pairs),
              out);
}

void VariantsSection(const Figures& f, std::string* out) {
  AppendVariantsSection(f, out);
}

// The id is both the link target in the navigation and the id of the section element, so it must
// be unique. Id and title are written without AppendHtml and therefore must hold no characters
// special to HTML.
struct Section {
  const char* id;
  const char* title;
  void (*write)(const Figures&, std::string*);
};

// The order here is the order on the page. A new section needs a writer of the same signature and
// an entry here; ReportPage picks it up in both of its loops.
constexpr Section kSections[] = {
    {"summary", "Summary", &SummarySection},
    {"map", "Map", &MapSection},
    {"institutions", "Institutions", &InstitutionsSection},
    {"pairs", "Pairs", &PairsSection},
    {"countries", "Countries", &CountriesSection},
    {"variants", "Possible variants", &VariantsSection},
};

}  // namespace

// The caption is written before the check for rows, so an empty table keeps its heading above the
// note. A table with neither rows nor an `empty` text comes out as a header row alone.
void AppendTable(const HtmlTable& table, std::string* out) {
  if (!table.caption.empty()) {
    *out += "<h3>";
    AppendHtml(table.caption, out);
    *out += "</h3>";
  }
  if (table.rows.empty() && !table.empty.empty()) {
    *out += "<p class=\"note\">";
    AppendHtml(table.empty, out);
    *out += "</p>";
    return;
  }
  *out += "<table><thead><tr>";
  for (const HtmlTable::Column& c : table.columns) {
    *out += c.numeric ? "<th class=\"n\">" : "<th>";
    AppendHtml(c.heading, out);
    *out += "</th>";
  }
  *out += "</tr></thead><tbody>";
  for (const auto& row : table.rows) {
    *out += "<tr>";
    // The column is looked up by the cell's index, so a row must not have more cells than the
    // table has columns. A shorter row is written as it is, without filler cells.
    for (std::size_t i = 0; i < row.size(); ++i) {
      // When a column is marked both numeric and name, numeric wins.
      const HtmlTable::Column& c = table.columns[i];
      *out += c.numeric ? "<td class=\"n\">"
              : c.name  ? "<td class=\"name\">"
                        : "<td>";
      AppendHtml(row[i], out);
      *out += "</td>";
    }
    *out += "</tr>";
  }
  *out += "</tbody></table>";
}

// The policy in the head starts from 'none' and then admits only data: images and the style and
// scripts whose hashes it lists. A further inline script, or anything loaded from elsewhere, is
// blocked by the browser until the policy names it.
std::string ReportPage(const Figures& f) {
  std::string out;
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
      "charset=\"utf-8\">\n<meta http-equiv=\"Content-Security-Policy\" "
      "content=\"default-src 'none'; img-src data:; style-src '";
  // A hash covers the exact bytes between the opening and closing tag. That is why the style and
  // both scripts are written below with no newline or blank around them: one added byte and the
  // browser would refuse the element.
  out += kStyleHash;
  out += "'; script-src '";
  out += kScriptHash;
  out += "' '";
  out += kVariantsScriptHash;
  // The empty data: icon keeps browsers from asking for a favicon file, and img-src data: is what
  // permits it.
  out +=
      "'\">\n<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n<link rel=\"icon\" href=\"data:,\">\n"
      "<title>Collaboration report</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n<h1>Collaboration report</h1>\n";
  out += "<p class=\"note\">" + Count(f.summary.records) + " records";
  if (f.summary.runs > 1) out += " from " + Count(f.summary.runs) + " runs";
  out += ", " + Count(f.summary.institutions) + " institutions, " +
         Count(f.summary.countries) + " countries.</p>\n<nav>";
  for (const Section& s : kSections) {
    out += "<a href=\"#";
    out += s.id;
    out += "\">";
    out += s.title;
    out += "</a>";
  }
  out += "</nav>\n";
  for (const Section& s : kSections) {
    out += "<section id=\"";
    out += s.id;
    out += "\">\n<h2>";
    out += s.title;
    out += "</h2>\n";
    s.write(f, &out);
    out += "\n</section>\n";
  }
  // The browser does not run a block of this type, so it needs no hash. It stands before the
  // scripts because inline scripts run as soon as they are parsed, and the element must exist by
  // then. The data must not contain "</script", which would end the element early.
  out += "<script type=\"application/json\" id=\"affilnet-data\">";
  AppendReportData(f, &out);
  out += "</script>\n<script>";
  // This script runs before kScript; swapping the two changes the order in which they execute.
  out += kVariantsScript;
  out += "</script>\n<script>";
  out += kScript;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace report
