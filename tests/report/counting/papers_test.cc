// Papers, years, readable names and the records filter on small models
// whose every figure can be counted by hand.
#include "report/counting/papers.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "report/corpus_builder.h"
#include "report/counting/periods.h"
#include "report/counting/record_filter.h"
#include "report/counting/years.h"
#include "report/names/readable_names.h"
#include "report/outputs/csv_tables.h"

namespace report {
namespace {

// Records as lists of first address fields, all in the USA, with years.
Corpus Make(const std::vector<std::vector<std::string>>& records,
            const std::vector<std::int32_t>& years) {
  Corpus c;
  for (const auto& record : records) {
    std::vector<Address> addresses;
    for (const std::string& raw : record) addresses.push_back({raw});
    AddRecord(&c, addresses);
  }
  // The two lists agree here because each record has addresses. record_year follows the records
  // that have addresses, core_year also covers those without, so a test that adds such a record
  // extends core_year alone.
  c.record_year = years;
  c.core_year = years;
  c.runs.push_back(RunCounts{static_cast<std::int64_t>(records.size()),
                             static_cast<std::int64_t>(records.size()),
                             static_cast<std::int64_t>(c.address_count())});
  return c;
}

// Expects a <= b, as edges store the lower vertex first. The result points into `edges` and is
// null when the pair is absent.
const Edge* Find(const std::vector<Edge>& edges, std::uint32_t a,
                 std::uint32_t b) {
  for (const Edge& e : edges) {
    if (e.low == a && e.high == b) return &e;
  }
  return nullptr;
}

TEST(Papers, ARecordCountsOncePerEdgeAndVertex) {
  // Record 1: A twice and B (pairs A-A, A-B twice); record 2: A, B, C.
  Corpus c = Make({{"A Univ", "A Univ", "B Univ"}, {"A Univ", "B Univ", "C"}},
                  {2010, 2012});
  const Numbering n = NumberNames(c.institutions, kInstitutionKeyWidth);
  const std::vector<Edge> edges = CountPairs(c, c.address_institution, n);
  const Edge* ab = Find(edges, 0, 1);
  ASSERT_NE(ab, nullptr);
  // Record 1 gives A-B twice and record 2 once, so the count is 3 while the papers are 2.
  EXPECT_EQ(ab->count, 3);
  EXPECT_EQ(ab->papers, 2);
  EXPECT_EQ(Find(edges, 0, 0)->papers, 1);
  const VertexPapers p = CountVertexPapers(c, c.address_institution, n, edges);
  EXPECT_EQ(p.papers, (std::vector<std::int64_t>{2, 2, 1}));
  EXPECT_EQ(p.pstrength[0], 3);  // A-B 2, A-C 1; the self-pair not
  // A-B 3 plus A-C 1, again without the self-pair.
  EXPECT_EQ(p.strength[0], 4);
  // The mean is taken over records: (2010 + 2012) / 2. Weighting by addresses would pull it
  // towards 2010, where A stands twice.
  EXPECT_DOUBLE_EQ(p.mean_year[0], 2011);
  EXPECT_DOUBLE_EQ(p.mean_year[2], 2012);
  // The period keeps record 2 alone. A stands there once, so the self-pair has no edge at all
  // rather than one with a zero count.
  const std::vector<Edge> late =
      CountPairsOf(c, c.address_institution, n, RecordsOf(c, {2011, 2015}));
  EXPECT_EQ(Find(late, 0, 1)->papers, 1);
  EXPECT_EQ(Find(late, 0, 0), nullptr);
}

TEST(Years, ParsesTheLeadingYearAndCountsEachYear) {
  EXPECT_EQ(ParseYear("2019"), 2019);
  EXPECT_EQ(ParseYear(" 2019 JAN"), 2019);
  // A year must be four digits at the start after blanks, and plausible: 20190 runs on into a
  // fifth digit, and 0999 and 3000 are out of range.
  for (const char* none : {"", "19", "JAN 2019", "20190", "0999", "3000"}) {
    EXPECT_EQ(ParseYear(none), kNoYear) << none;
  }
  Corpus c = Make({{"A", "B"}, {"A"}, {"C"}}, {2010, 2010, kNoYear});
  c.core_year.push_back(2011);  // a record without addresses
  c.runs[0].records = 4;
  const Numbering i = NumberNames(c.institutions, kInstitutionKeyWidth);
  const Numbering k = NumberNames(c.countries, 0);
  const std::vector<YearRow> rows = CountYears(c, i, k);
  // Rows run by year with the unknown year last. 2011 gets a row although its one record has no
  // addresses.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].year, 2010);
  EXPECT_EQ(rows[0].records, 2);
  EXPECT_EQ(rows[0].multi_institution, 1);
  EXPECT_EQ(rows[0].institutions, 2);
  EXPECT_EQ(rows[1].year, 2011);
  EXPECT_EQ(rows[1].with_addresses, 0);
  EXPECT_EQ(rows[2].year, kNoYear);
  EXPECT_EQ(rows[2].institutions, 1);
}

TEST(ReadableNames, TheMostFrequentFormAsWrittenOrTheReplacement) {
  EXPECT_EQ(ShownForm("  Al   Azhar Univ , Cairo"), "Al Azhar Univ");
  EXPECT_EQ(ShownForm("no comma"), "");
  // The first name is written twice in mixed case and once in capitals, so the mixed form wins.
  // The double blank in the last address collapses and does not make a separate form.
  Corpus c = Make({{"Al Azhar Univ", "AL AZHAR UNIV", "Al Azhar Univ",
                    "Cairo Univ", "Cairo  Univ"}},
                  {2010});
  const Numbering n = NumberNames(c.institutions, kInstitutionKeyWidth);
  const std::vector<std::string> names = ReadableNames(c, n, {});
  EXPECT_EQ(names, (std::vector<std::string>{"Al Azhar Univ", "Cairo Univ"}));
  const std::string label = c.institutions.name(n.name_of_vertex[1]);
  // A name listed in the third argument is shown in its normalised form, not in its most frequent
  // spelling.
  EXPECT_EQ(ReadableNames(c, n, {label})[1], label);
}

TEST(RecordFilter, LeavesOutYearsAndRecordsOfManyInstitutions) {
  std::vector<std::string> many;
  for (int i = 0; i < 27; ++i) many.push_back("Inst " + std::to_string(i));
  Corpus c = Make({{"A", "B"}, many, {"A", "C"}}, {2010, 2011, 2015});
  // Gives each address its own city, so that a surviving address can be traced to its old position
  // after filtering.
  for (std::size_t a = 0; a < c.address_count(); ++a) {
    c.address_city[a] = c.cities.Intern("CITY " + std::to_string(a));
  }
  // One C3 entry per record; the ends are running totals, as in record_ends.
  c.record_c3 = {7, 8, 9};
  c.record_c3_ends = {1, 2, 3};
  const std::int64_t all_pairs = 1 + 27 * 26 / 2 + 1;
  // A filter with no limits set removes nothing but still counts the large record and its 351
  // pairs.
  RecordFilter none;
  FilterCounts counts = FilterRecords(none, &c);
  EXPECT_EQ(counts.many_records, 1);
  EXPECT_EQ(counts.many_pairs, 27 * 26 / 2);
  EXPECT_EQ(counts.all_pairs, all_pairs);
  EXPECT_EQ(c.address_count(), 31u);

  RecordFilter limit;
  limit.max_institutions = 25;
  counts = FilterRecords(limit, &c);
  EXPECT_EQ(counts.over_limit, 1);
  // The ends were 2, 29 and 31; without the middle record they are renumbered to 2 and 4.
  EXPECT_EQ(c.record_ends, (std::vector<std::size_t>{2, 4}));
  EXPECT_EQ(c.institutions.size(), 3u);  // A, B, C
  EXPECT_EQ(c.runs[0].records, 2);
  EXPECT_EQ(c.core_year, (std::vector<std::int32_t>{2010, 2015}));
  // The cities, postal codes and C3 lines go with their records.
  EXPECT_EQ(c.cities.name(c.address_city[2]), "CITY 29");
  EXPECT_EQ(c.address_postal_code.size(), 4u);
  EXPECT_EQ(c.record_c3, (std::vector<std::uint32_t>{7, 9}));
  EXPECT_EQ(c.record_c3_ends, (std::vector<std::size_t>{1, 2}));

  // Runs on the corpus already filtered above, which holds 2010 and 2015, so one record is outside
  // the years.
  RecordFilter years;
  years.first_year = 2012;
  years.last_year = 2020;
  counts = FilterRecords(years, &c);
  EXPECT_EQ(counts.outside_years, 1);
  EXPECT_EQ(c.record_year, (std::vector<std::int32_t>{2015}));
  EXPECT_EQ(c.runs[0].addresses, 2);
}

TEST(Csv, QuotesAsRfc4180AndDisarmsFormulas) {
  struct Case {
    const char* text;
    const char* field;
  };
  // A field starting with = or - gets an apostrophe in front, so that a spreadsheet reads it as
  // text, and is quoted even without a comma. This applies to -1 as well, so a negative number
  // passed through here becomes text.
  const Case cases[] = {{"Univ", "Univ"},
                        {"Univ, Dept", "\"Univ, Dept\""},
                        {"O\"Brien", "\"O\"\"Brien\""},
                        {"a\nb", "\"a\nb\""},
                        {"=HYPERLINK(1)", "\"'=HYPERLINK(1)\""},
                        {"-1", "\"'-1\""},
                        {"", ""}};
  for (const Case& c : cases) {
    std::string out;
    AppendCsvField(c.text, &out);
    EXPECT_EQ(out, c.field) << c.text;
  }
}

TEST(Periods, CutTheYearsIntoKYearPeriods) {
  Corpus c = Make({{"A"}, {"B"}, {"C"}}, {2003, 2009, kNoYear});
  // With 0 for both bounds the span comes from the corpus, 2003 to 2009; the record without a year
  // does not widen it. The last period is cut at 2009 instead of running to 2012.
  const std::vector<Period> p = MakePeriods(c, 5, 0, 0);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].Suffix(), "-2003-2007");
  EXPECT_EQ(p[1].Suffix(), "-2008-2009");
  // Given bounds replace the corpus span: 2000 to 2004 is exactly five years.
  EXPECT_EQ(MakePeriods(c, 5, 2000, 2004).size(), 1u);
}

}  // namespace
}  // namespace report
