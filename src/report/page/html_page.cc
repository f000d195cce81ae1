/*
 * Turns a Figures value into the text of one HTML page. ReportPage writes the head, walks
 * kSections once for the navigation links and once for the section bodies, and closes with a JSON
 * block and three scripts. Section writers append to the same string in call order, so a tag
 * opened by one append has to be closed by a later one. Explanatory paragraphs are ready HTML and
 * go out as they stand, while table contents are plain text that AppendTable escapes. The classes,
 * attributes and element order that AppendTable writes are what kScript looks for when it sorts
 * and filters, so the two have to change together.
 */
#include "report/page/html_page.h"

#include <cstdio>

#include "report/base/html_text.h"
#include "report/page/page_assets.h"
#include "report/page/report_data.h"
#include "report/page/svg_map.h"
#include "report/page/variants_page.h"
#include "report/runs/input_notice.h"

namespace report {
namespace {

std::string Count(std::int64_t n) { return std::to_string(n); }

// A whole of 0 gives "0.0%" instead of a division by zero, so empty input still yields a readable
// cell. Both numbers become doubles before the multiplication by 100, which keeps large counts
// from overflowing. For example, 1 of 3 gives "33.3%".
std::string Percent(std::int64_t part, std::int64_t whole) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f%%",
                whole == 0 ? 0.0
                           : 100.0 * static_cast<double>(part) /
                                 static_cast<double>(whole));
  return buffer;
}

// The result is still plain text. Callers put it in table cells, where AppendTable escapes it, so
// `none` must not hold markup or entities.
std::string NameOrNone(const std::string& name, const char* none) {
  return name.empty() ? std::string(none) : name;
}

// --- Sections -------------------------------------------------------------

std::string YearText(std::int32_t year) {
  return year == kNoYear ? std::string("no year") : std::to_string(year);
}

// Zero or less stands for no mean year and gives an empty cell. kScript reads an empty cell of a
// numeric column as minus infinity, so such rows come last when the largest are sorted first.
std::string MeanYear(double year) {
  if (year <= 0) return "";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", year);
  return buffer;
}

// The page's first rows of a table that holds up to kPageRows.
constexpr std::size_t kShownRows = kTopRows;

// Builds the sentence under a table that tells how much of the full list the page holds. With held
// 500, total 1200 and file "pairs.csv" it reads "Click a heading to sort, type to filter (the page
// holds the first 500 of 1200 rows; every row is in pairs.csv)." The text is escaped later by
// AppendTable, so it must stay free of markup.
std::string MoreRows(std::size_t held, std::int64_t total, const char* file) {
  std::string note = "Click a heading to sort, type to filter";
  // Filtering in the browser reaches only the rows held in the page, so a shortened table has to
  // say so. The cast keeps the comparison between signed numbers.
  if (static_cast<std::int64_t>(held) < total) {
    note += " (the page holds the first " +
            Count(static_cast<std::int64_t>(held)) + " of " + Count(total) +
            " rows";
  } else {
    note += " (all " + Count(total) + " rows";
  }
  // Closes the parenthesis that either branch above has opened; a new branch must open one too.
  note += "; every row is in ";
  note += file;
  note += ").";
  return note;
}

// Worked case for the text below: a record of 4 addresses has 4*3/2 = 6 pairs, so it adds 6 to the
// full count. Each pair weighs 2/16 = 0.125 in the fractional count, so the record adds 0.75 in
// all. In general the sum is (N-1)/N, which stays below 1. The string is HTML with entities and
// must not pass through AppendHtml.
void MeasuresNote(std::string* out) {
  *out +=
      "<p class=\"note\"><strong>Papers</strong>: the records that name an "
      "institution (or country), or both of a pair. <strong>Full "
      "count</strong>: 1 for every pair of addresses of a record, as in "
      "mtrx.net, so a record of N addresses adds N(N&#8722;1)/2. "
      "<strong>Fractional count</strong>: 2/N&#178; for every pair of a "
      "record with N addresses, as in fmtrx.net, so each record weighs "
      "less than 1 however many addresses it has. Tables rank by papers; "
      "an institution's full and fractional counts are the sums over its "
      "pairs with others.</p>";
}

// Writes, in this order, the optional input notice, the definitions of the measures, a paragraph
// on the filters, the table of figures and, for several runs, a table with one row per run. The
// filter paragraph is put together from parts that are present only when the matching filter is
// set.
void SummarySection(const Figures& f, std::string* out) {
  const Summary& s = f.summary;
  if (s.looks_wrong) {
    *out +=
        "<p class=\"note notice\" id=\"input-notice\"><strong>Notice:"
        "</strong> ";
    std::string text = InputNotice(s.records, s.addresses);
    // Turns the first letter into a capital by its distance from 'a', so 'i' becomes 'I'. This
    // needs a notice that is not empty and begins with a lower-case ASCII letter; another first
    // character would be shifted into an unrelated one.
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    AppendHtml(text, out);
    *out += "</p>";
  }
  MeasuresNote(out);
  const FilterCounts& fc = s.filter;
  // Holds HTML, not plain text: the year range below uses an entity for its dash, and the string
  // is appended without escaping. Only numbers and fixed wording may be added to it. It stays
  // empty when neither filter is set, and the paragraph then starts with the count of large
  // records.
  std::string filters;
  // A first_year of 0 means that no year range was asked for, so the sentence is left out.
  if (fc.filter.first_year != 0) {
    filters += "Only the records of " + YearText(fc.filter.first_year) +
               "&#8211;" + YearText(fc.filter.last_year) + " count (" +
               Count(fc.outside_years) +
               " records of other years or none "
               "are left out). ";
  }
  // A limit of 0 means no limit. The same test is repeated at the end of the paragraph, because
  // the share of pairs given there describes the records before this limit removed them.
  if (fc.filter.max_institutions != 0) {
    filters += Count(fc.over_limit) + " records that name more than " +
               Count(fc.filter.max_institutions) +
               " institutions are left out of every figure, the map and "
               "the networks (--max-institutions). ";
  }
  *out += "<p class=\"note\">" + filters + Count(fc.many_records) +
          " records name more than " + Count(kManyInstitutions) +
          " institutions; they carry " + Percent(fc.many_pairs, fc.all_pairs) +
          " of the full counts (pairs of addresses)";
  *out += fc.filter.max_institutions != 0 ? " before they were left out." : ".";
  *out += "</p>";
  HtmlTable t;
  t.columns = {{"Figure"}, {"Value", true}};
  // Takes both strings by value so that a call can pass a literal or a built string. It captures
  // the table by reference, so rows appear in the order of the calls below.
  auto row = [&](std::string label, std::string value) {
    t.rows.push_back({std::move(label), std::move(value)});
  };
  // Shown only when several runs were combined; for one run the figures below need no such
  // context.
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
  // The share is taken of all institutions: 80 in the largest component out of 100 gives "80
  // institutions (80.0% of the institutions)". Without institutions, Percent gives 0.0%.
  row("Largest component", Count(s.largest_component) + " institutions (" +
                               Percent(s.largest_component, s.institutions) +
                               " of the institutions)");
  row("Countries", Count(s.countries));
  row("Records without a year", Count(s.no_year));
  row("Records naming more than " + Count(kManyInstitutions) + " institutions",
      Count(s.filter.many_records));
  // The rows are different figures in a fixed reading order, so sorting them by value would mean
  // little. This also drops the filter box, and kScript leaves the table alone because it lacks
  // the sortable class.
  t.sortable = false;
  AppendTable(t, out);

  // Skipped for a single run.
  if (f.runs.size() > 1) {
    HtmlTable runs;
    runs.caption = "Runs, in the order given";
    runs.columns = {{"Run", true},
                    {"Records", true},
                    {"Records with addresses", true},
                    {"Addresses", true}};
    for (std::size_t i = 0; i < f.runs.size(); ++i) {
      // The first column is the position in f.runs counted from 1, so the first run given is run
      // 1.
      runs.rows.push_back({Count(static_cast<std::int64_t>(i + 1)),
                           Count(f.runs[i].records),
                           Count(f.runs[i].records_with_addresses),
                           Count(f.runs[i].addresses)});
    }
    runs.sortable = false;
    AppendTable(runs, out);
  }
}

void MapSection(const Figures& f, std::string* out) { AppendMap(f, out); }

// Fills one row per entry of top_by_papers, in that order, so the ranking is decided before this
// code runs. Missing names and countries get a placeholder, and a missing mean year gives an empty
// cell.
void InstitutionsSection(const Figures& f, std::string* out) {
  *out +=
      "<p class=\"note\">Names as the addresses most often write them; the "
      "label (the vertex name in the network files and CSV tables) is in "
      "the tooltip. Paper strength: the sum of the papers of its pairs with "
      "other institutions. Degree: the other institutions an institution "
      "shares a record with. Country: the most frequent country of its "
      "addresses. "
      "Mean year: of its papers with a year.</p>";
  HtmlTable t;
  t.caption = "Institutions by papers";
  // Compares the rows held here with the number of all institutions, so that the note tells a
  // shortened table from a complete one.
  t.note = MoreRows(f.top_by_papers.size(), f.summary.institutions,
                    "institutions.csv");
  t.columns = {{"#", true},
               {"Institution", false, true},
               {"Country"},
               {"Papers", true},
               {"Full count", true},
               {"Fractional count", true},
               {"Paper strength", true},
               {"Addresses", true},
               {"Degree", true},
               {"Community", true},
               {"Mean year", true}};
  t.empty = "No institutions.";
  // Rows after this many are written too, but hidden; kScript brings them up when a sort or a
  // filter moves them to the front.
  t.shown = kShownRows;
  std::int64_t rank = 0;
  // The entries are indexes into f.institutions, not rows, so each must be below its size. The
  // same vector keeps its own order, which other indexes may rely on.
  for (std::uint32_t i : f.top_by_papers) {
    const InstitutionRow& r = f.institutions[i];
    // The cells must follow the order of t.columns, since AppendTable matches them by position.
    // Rank grows before it is printed and so starts at 1. Community numbers are raised by 1 here
    // and in CommunitiesSection alike, so a number in this table finds its row in that one.
    t.rows.push_back({Count(++rank), NameOrNone(r.name, "(no name)"),
                      NameOrNone(r.country, "(none)"), Count(r.papers),
                      Count(r.strength), ShortFraction(r.fstrength),
                      Count(r.pstrength), Count(r.addresses), Count(r.degree),
                      Count(r.community + 1), MeanYear(r.mean_year)});
    // Pushed once for every row, so that titles[r] belongs to rows[r]. Skipping one for a row
    // without a label would shift the tooltips of all later rows.
    t.titles.push_back(r.label);
  }
  AppendTable(t, out);
}

// Shared by the institution and the country pairs, which differ in caption and in the word used
// for the two name columns: "Country" gives "Country A" and "Country B". The caller sets the note
// on the returned table, because the total and the name of the CSV file differ. Ranks follow the
// order of `rows`; nothing is sorted here.
HtmlTable PairTable(std::string caption, std::string entity,
                    const std::vector<PairRow>& rows) {
  HtmlTable t;
  t.caption = std::move(caption);
  t.columns = {{"#", true},
               {entity + " A", false, true},
               {entity + " B", false, true},
               {"Papers", true},
               {"Full count", true},
               {"Fractional count", true}};
  t.empty = "No pairs.";
  t.shown = kShownRows;
  std::int64_t rank = 0;
  for (const PairRow& p : rows) {
    // The fractional count arrives as a whole number of millionths and becomes text through
    // ShortFraction. Either name may be empty and then shows as "(no name)".
    t.rows.push_back({Count(++rank), NameOrNone(p.low_name, "(no name)"),
                      NameOrNone(p.high_name, "(no name)"),
                      Count(p.edge.papers), Count(p.edge.count),
                      ShortFraction(p.edge.millionths)});
  }
  return t;
}

void PairsSection(const Figures& f, std::string* out) {
  *out +=
      "<p class=\"note\">Pairs of two different institutions; self-pairs "
      "are left out. Papers: the records that name both.</p>";
  HtmlTable t =
      PairTable("Pairs by papers", "Institution", f.top_pairs_by_papers);
  // The summary counts self-pairs among its edges, while this table leaves them out, so they are
  // subtracted to get a total that matches the rows. With 120 edges of which 20 are self-pairs,
  // the total is 100.
  t.note = MoreRows(f.top_pairs_by_papers.size(),
                    f.summary.edges - f.summary.self_pairs, "pairs.csv");
  AppendTable(t, out);
}

// Writes the note with the merged spellings, then the country map, then the table of countries and
// the table of country pairs. The note's paragraph is left open by the first append, so that the
// merges can be added to it, and is closed after them.
void CountriesSection(const Figures& f, std::string* out) {
  *out +=
      "<p class=\"note\">Countries from the addresses (cs.country), one "
      "country under one name: spellings that differ in case, Turkey and "
      "Turkiye, US state codes (with or without a ZIP code) as USA, and "
      "England, Scotland, Wales and North Ireland as UK unless "
      "--uk-nations. country.net, fcountry.net and pcountry.net hold the "
      "whole country network, domestic pairs as self-pairs.";
  // Without merges the sentence is left out altogether, and the paragraph ends with the fixed
  // text.
  if (!f.country_merges.empty()) {
    *out += " Merged here: ";
    for (std::size_t i = 0; i < f.country_merges.size(); ++i) {
      if (i != 0) *out += ", ";
      // The spellings come from the data, so they are escaped one by one, while the arrow between
      // them is an entity and is appended raw. Escaping the joined text instead would show the
      // entity as characters.
      AppendHtml(DisplayText(f.country_merges[i].from), out);
      *out += " &#8594; ";
      AppendHtml(DisplayText(f.country_merges[i].to), out);
    }
    *out += ".";
  }
  *out += "</p>";
  AppendCountryMap(f, out);
  HtmlTable t;
  t.caption = "Countries by papers";
  t.note = MoreRows(f.countries.size(), f.summary.countries, "countries.csv");
  t.columns = {{"#", true},
               {"Country", false, true},
               {"Papers", true},
               {"Full count", true},
               {"Fractional count", true},
               {"Addresses", true},
               {"Share of addresses", true},
               {"Domestic papers", true},
               {"Domestic full count", true}};
  t.empty = "No countries.";
  t.shown = kShownRows;
  std::int64_t rank = 0;
  for (const CountryRow& c : f.countries) {
    // The share is of all addresses in the summary, not of those in the rows shown, so it does not
    // change with the number of rows the page holds.
    t.rows.push_back({Count(++rank), NameOrNone(c.name, "(none)"),
                      Count(c.papers), Count(c.strength),
                      ShortFraction(c.fstrength), Count(c.addresses),
                      Percent(c.addresses, f.summary.addresses),
                      Count(c.domestic_papers), Count(c.domestic)});
  }
  AppendTable(t, out);
  HtmlTable pairs =
      PairTable("Country pairs by papers", "Country", f.top_country_pairs);
  // The pairs have a total of their own, since the number of countries says nothing about how many
  // pairs they form.
  pairs.note = MoreRows(f.top_country_pairs.size(), f.country_pairs_total,
                        "country-pairs.csv");
  AppendTable(pairs, out);
}

// Writes all years in the order of f.years and leaves `shown` at 0, so no row starts hidden. The
// year column is not marked numeric, so kScript sorts it as text: four-digit years still fall in
// order, and "no year" comes after them when ascending.
void YearsSection(const Figures& f, std::string* out) {
  *out +=
      "<p class=\"note\">Per publication year (core.py): the records, "
      "those with addresses, those naming more than one institution and "
      "more than one country, and the institutions and countries their "
      "addresses name. --years restricts every figure to some years; "
      "--period K writes the networks of every K years.</p>";
  HtmlTable t;
  t.note = "Every row is also in years.csv.";
  t.columns = {{"Year"},
               {"Records", true},
               {"With addresses", true},
               {"More than one institution", true},
               {"More than one country", true},
               {"Institutions", true},
               {"Countries", true}};
  t.empty = "No records.";
  for (const YearRow& y : f.years) {
    t.rows.push_back({YearText(y.year), Count(y.records),
                      Count(y.with_addresses), Count(y.multi_institution),
                      Count(y.multi_country), Count(y.institutions),
                      Count(y.countries)});
  }
  AppendTable(t, out);
}

// Lists the communities in the order of f.communities. Unlike the other ranked tables, the first
// column is not a running rank but the community's own number plus 1, which ties a row to the
// community column of the institutions table.
void CommunitiesSection(const Figures& f, std::string* out) {
  *out +=
      "<p class=\"note\">Communities of the whole institution network "
      "(Leiden, modularity, on the fractional counts), each named by its "
      "three institutions of most papers and its main country (of most "
      "papers). Papers inside: records with two of its institutions; "
      "papers to others: records that also name an institution of another "
      "community.</p>";
  HtmlTable t;
  // Only a shortened list gets a note. When all communities are present the note stays empty and
  // AppendTable writes no paragraph for it.
  if (static_cast<std::int64_t>(f.communities.size()) < f.communities_total) {
    t.note = "The " + Count(static_cast<std::int64_t>(f.communities.size())) +
             " largest.";
  }
  t.columns = {{"#", true},
               {"Community", false, true},
               {"Main country"},
               {"Institutions", true},
               {"Papers inside", true},
               {"Papers to others", true}};
  t.empty = "No communities.";
  t.shown = kShownRows;
  for (const CommunityRow& c : f.communities) {
    t.rows.push_back({Count(c.community + 1), c.name,
                      NameOrNone(c.country, "(none)"), Count(c.size),
                      Count(c.papers_inside), Count(c.papers_between)});
  }
  AppendTable(t, out);
}

// Gives the variants an entry of the function type that kSections stores; the whole output comes
// from AppendVariantsSection.
void VariantsSection(const Figures& f, std::string* out) {
  AppendVariantsSection(f, out);
}

// One entry of the page. The id serves both as the link target in the navigation and as the id of
// the section element, so it must be unique in the page. Both strings are written without escaping
// and must hold no HTML special characters.
struct Section {
  const char* id;
  const char* title;
  void (*write)(const Figures&, std::string*);
};

// The order here is the order of the links and of the sections. Both loops of ReportPage read this
// array, so a new entry gets its link and its heading without further changes.
constexpr Section kSections[] = {
    {"summary", "Summary", &SummarySection},
    {"map", "Map", &MapSection},
    {"years", "Years", &YearsSection},
    {"institutions", "Institutions", &InstitutionsSection},
    {"pairs", "Pairs", &PairsSection},
    {"countries", "Countries", &CountriesSection},
    {"communities", "Communities", &CommunitiesSection},
    {"variants", "Possible variants", &VariantsSection},
};

}  // namespace

// Writes the caption, the note, the controls and the table in that order, and keeps nothing
// between calls. Text from the table is escaped here, so callers must pass it plain; text escaped
// beforehand would show its entities. A row may have fewer cells than there are columns but never
// more, because each cell looks up its column by position.
void AppendTable(const HtmlTable& table, std::string* out) {
  if (!table.caption.empty()) {
    *out += "<h3>";
    AppendHtml(table.caption, out);
    *out += "</h3>";
  }
  // Returns after the caption, so an empty table shows its message and neither note, controls nor
  // headings. If the message is empty as well, the code goes on and writes a table with headings
  // only.
  if (table.rows.empty() && !table.empty.empty()) {
    *out += "<p class=\"note\">";
    AppendHtml(table.empty, out);
    *out += "</p>";
    return;
  }
  if (!table.note.empty()) {
    *out += "<p class=\"note\">";
    AppendHtml(table.note, out);
    *out += "</p>";
  }
  // The filter box and the sortable class go together: kScript takes the element just before each
  // sortable table as its controls. Nothing may be written between the div and the table, or the
  // script would not find the input. Data-shown carries the row limit, where 0 makes the script
  // show every matching row.
  const bool tools = table.sortable && !table.rows.empty();
  if (tools) {
    *out +=
        "<div class=\"controls\"><input type=\"search\" class=\"filter\" "
        "placeholder=\"Filter the rows\" aria-label=\"Filter the rows\">"
        "<span class=\"matched\"></span></div>";
    *out += "<table class=\"sortable\" data-shown=\"" +
            std::to_string(table.shown) + "\"><thead><tr>";
  } else {
    *out += "<table><thead><tr>";
  }
  // Class n does more than align to the right: kScript reads it from the heading to choose between
  // comparing numbers and comparing text.
  for (const HtmlTable::Column& c : table.columns) {
    *out += c.numeric ? "<th class=\"n\">" : "<th>";
    AppendHtml(c.heading, out);
    *out += "</th>";
  }
  *out += "</tr></thead><tbody>";
  // Rows from index `shown` on start hidden, so the page looks right before the script runs. With
  // shown = 20, rows 0 to 19 are visible. In a table that is not sortable no script reveals the
  // rest, so `shown` should stay 0 there.
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const auto& row = table.rows[r];
    *out += table.shown != 0 && r >= table.shown ? "<tr hidden>" : "<tr>";
    for (std::size_t i = 0; i < row.size(); ++i) {
      // A numeric column wins over a name column: if both flags are set, the cell gets class n and
      // no tooltip.
      const HtmlTable::Column& c = table.columns[i];
      *out += c.numeric ? "<td class=\"n\">"
              : c.name  ? "<td class=\"name\""
                        : "<td>";
      // The opening tag of a name cell is still unfinished at this point, so that a title can be
      // added before its closing bracket. Each name cell in the row gets the same title, and rows
      // beyond the end of `titles`, or with an empty one, get none.
      if (!c.numeric && c.name) {
        if (r < table.titles.size() && !table.titles[r].empty()) {
          *out += " title=\"";
          AppendHtml(table.titles[r], out);
          *out += "\"";
        }
        *out += ">";
      }
      AppendHtml(row[i], out);
      *out += "</td>";
    }
    *out += "</tr>";
  }
  *out += "</tbody></table>";
}

// Builds the page front to back in one string. The policy in the head names a hash for the style
// and for each script, so those texts must be written below exactly as they were hashed.
std::string ReportPage(const Figures& f) {
  std::string out;
  // The policy blocks everything by default and then admits data: images, one style and three
  // scripts by their hashes. Data: images are needed for the icon and for the PNG export of the
  // map. A new inline script or style would not run until its hash is added here.
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
      "charset=\"utf-8\">\n<meta http-equiv=\"Content-Security-Policy\" "
      "content=\"default-src 'none'; img-src data:; style-src '";
  out += kStyleHash;
  out += "'; script-src '";
  out += kVariantsScriptHash;
  out += "' '";
  out += kScriptHash;
  out += "' '";
  out += kMapScriptHash;
  // The empty data: icon keeps browsers from asking for a favicon, so that opening the page causes
  // no request.
  out +=
      "'\">\n<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n<link rel=\"icon\" href=\"data:,\">\n"
      "<title>Collaboration report</title>\n<style>";
  // The hash covers all text between the style tags, so nothing may be added on either side of
  // kStyle, not even a line break. The same holds for the three scripts at the end.
  out += kStyle;
  out += "</style>\n</head>\n<body>\n<h1>Collaboration report</h1>\n";
  out += "<p class=\"note\">" + Count(f.summary.records) + " records";
  if (f.summary.runs > 1) out += " from " + Count(f.summary.runs) + " runs";
  out += ", " + Count(f.summary.institutions) + " institutions, " +
         Count(f.summary.countries) + " countries.</p>\n<nav>";
  // First pass over the sections: each link points to the id that the second pass gives its
  // section.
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
    // The writer appends straight to the page, between the heading above and the closing tag
    // below, so it must leave its own tags balanced.
    s.write(f, &out);
    out += "\n</section>\n";
  }
  // A script element of this type is data to the browser and is not run, so it needs no hash in
  // the policy. It has to come before kMapScript, which parses it as soon as it starts. The JSON
  // must not contain a closing script tag, since that would end the element early.
  out += "<script type=\"application/json\" id=\"affilnet-data\">";
  AppendReportData(f, &out);
  out += "</script>\n<script>";
  // The scripts stand at the end of the body because they look up tables and maps at once, without
  // waiting for the page to load. Moved into the head, they would find none of them.
  out += kVariantsScript;
  out += "</script>\n<script>";
  out += kScript;
  out += "</script>\n<script>";
  out += kMapScript;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace report
