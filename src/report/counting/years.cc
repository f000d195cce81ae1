/*
 * Builds the year table from two sources: the rows of core give the record totals, and the records
 * with addresses give the rest. Both add to one map keyed by year, so a year found in either
 * source gets a row. Distinct institutions and countries are gathered as year and vertex pairs and
 * counted only after all records have been read.
 */
#include "report/counting/years.h"

#include <algorithm>
#include <map>
#include <utility>

namespace report {
namespace {

// The distinct vertices of record r under `numbering`, sorted.
void RecordVertices(const Corpus& corpus, std::size_t r,
                    const std::vector<std::uint32_t>& address_name,
                    const Numbering& numbering,
                    std::vector<std::uint32_t>* out) {
  out->clear();
  for (std::size_t a = corpus.record_begin(r); a < corpus.record_ends[r]; ++a) {
    out->push_back(numbering.vertex_of_name[address_name[a]]);
  }
  std::sort(out->begin(), out->end());
  // After this the size is the number of distinct vertices, which the caller tests for two or
  // more.
  out->erase(std::unique(out->begin(), out->end()), out->end());
}

}  // namespace

std::vector<YearRow> CountYears(const Corpus& corpus,
                                const Numbering& institutions,
                                const Numbering& countries) {
  // kNoYear (0) sorts first in the map and goes last in the rows.
  std::map<std::int32_t, YearRow> rows;
  for (std::int32_t year : corpus.core_year) ++rows[year].records;
  // Vertex-year pairs, counted once each at the end.
  std::vector<std::pair<std::int32_t, std::uint32_t>> named_institutions,
      named_countries;
  std::vector<std::uint32_t> vertices;
  for (std::size_t r = 0; r < corpus.record_ends.size(); ++r) {
    const std::int32_t year = RecordYear(corpus, r);
    // References into a std::map survive later insertions, and this lookup also creates the row
    // that the distinct counts add to.
    YearRow& row = rows[year];
    ++row.with_addresses;
    RecordVertices(corpus, r, corpus.address_institution, institutions,
                   &vertices);
    if (vertices.size() > 1) ++row.multi_institution;
    for (std::uint32_t v : vertices) named_institutions.emplace_back(year, v);
    RecordVertices(corpus, r, corpus.address_country, countries, &vertices);
    if (vertices.size() > 1) ++row.multi_country;
    for (std::uint32_t v : vertices) named_countries.emplace_back(year, v);
  }
  auto distinct = [&](std::vector<std::pair<std::int32_t, std::uint32_t>>& v,
                      std::int64_t YearRow::*field) {
    // Sorting brings equal pairs together, so a vertex counts once in each year that names it:
    // (2019, 4), (2019, 4), (2020, 4) adds one to 2019 and one to 2020.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    for (const auto& [year, vertex] : v) ++(rows[year].*field);
  };
  distinct(named_institutions, &YearRow::institutions);
  distinct(named_countries, &YearRow::countries);
  std::vector<YearRow> out;
  for (auto& [year, row] : rows) {
    row.year = year;
    if (year != kNoYear) out.push_back(row);
  }
  // Using find keeps an empty row from being created when every record has a year.
  auto none = rows.find(kNoYear);
  if (none != rows.end()) out.push_back(none->second);
  return out;
}

}  // namespace report
