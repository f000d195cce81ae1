/*
 * Removes records from a corpus by year and by number of distinct institutions, and measures how
 * much the records with many institutions weigh. A first pass over the records decides which to
 * keep and gathers the figures; if nothing has to go, the corpus is left untouched. Otherwise a
 * second pass copies the kept records, run by run, into a fresh corpus, whose columns then replace
 * the old ones. Name ids change at the end, so numberings or ids taken from the corpus beforehand
 * no longer fit it.
 */
#include "report/counting/record_filter.h"

#include <algorithm>
#include <map>
#include <utility>

#include "report/counting/networks.h"
#include "report/counting/years.h"

namespace report {
namespace {

bool InYears(const RecordFilter& f, std::int32_t year) {
  // Without bounds even undated records pass; once either bound is set, they are left out, since
  // they cannot be placed in the span.
  if (f.first_year == 0 && f.last_year == 0) return true;
  if (year == kNoYear) return false;
  return (f.first_year == 0 || year >= f.first_year) &&
         (f.last_year == 0 || year <= f.last_year);
}

// The names of `ids` that are used, interned anew in order of first use.
void Reintern(NameTable* table, std::vector<std::uint32_t>* ids) {
  // Each id is looked up in the old table, which must therefore stay in place until the whole
  // column has been rewritten.
  NameTable kept;
  for (std::uint32_t& id : *ids) id = kept.Intern(table->name(id));
  *table = std::move(kept);
}

}  // namespace

FilterCounts FilterRecords(const RecordFilter& filter, Corpus* corpus) {
  FilterCounts counts;
  counts.filter = filter;
  Corpus& c = *corpus;
  const Numbering numbering = NumberNames(c.institutions, kInstitutionKeyWidth);
  const std::size_t records = c.record_ends.size();
  std::vector<bool> keep(records, true);
  // Per run: the years of the records --max-institutions leaves out.
  std::vector<std::map<std::int32_t, std::int64_t>> dropped_years(
      c.runs.size());
  std::vector<std::uint32_t> vertices;
  std::size_t run = 0, run_end = 0;
  bool all_kept = true;
  for (std::size_t r = 0; r < records; ++r) {
    // Records lie in run order, and run_end is where the current run's records begin. The loop can
    // step over several runs at once: with 2, 0 and 3 records, record 2 moves past runs 0 and 1 to
    // run 2.
    while (run < c.runs.size() &&
           r >= run_end + static_cast<std::size_t>(
                              c.runs[run].records_with_addresses)) {
      run_end += static_cast<std::size_t>(c.runs[run].records_with_addresses);
      ++run;
    }
    const std::int32_t year = RecordYear(c, r);
    if (!InYears(filter, year)) {
      keep[r] = all_kept = false;
      continue;
    }
    const std::size_t begin = c.record_begin(r), end = c.record_ends[r];
    vertices.clear();
    for (std::size_t a = begin; a < end; ++a) {
      vertices.push_back(numbering.vertex_of_name[c.address_institution[a]]);
    }
    std::sort(vertices.begin(), vertices.end());
    // Only the count is needed, so the leftovers behind the unique range are not erased.
    const auto distinct = static_cast<std::int64_t>(
        std::unique(vertices.begin(), vertices.end()) - vertices.begin());
    const auto n = static_cast<std::int64_t>(end - begin);
    // Pairs are of addresses, not of distinct institutions: 30 addresses give 435 pairs even if
    // they share a few institutions. This comes before the limit test, so records over the limit
    // are in these figures too.
    counts.all_pairs += n * (n - 1) / 2;
    if (distinct > kManyInstitutions) {
      ++counts.many_records;
      counts.many_pairs += n * (n - 1) / 2;
    }
    if (filter.max_institutions != 0 && distinct > filter.max_institutions) {
      keep[r] = all_kept = false;
      ++counts.over_limit;
      if (run < dropped_years.size()) ++dropped_years[run][year];
    }
  }
  for (std::int32_t year : c.core_year) {
    if (!InYears(filter, year)) ++counts.outside_years;
  }
  // Rows of core can fall outside the years even when every record with addresses is kept, so both
  // conditions are needed before skipping the rebuild.
  if (all_kept && counts.outside_years == 0) return counts;

  // The kept records' addresses and author links, and the runs' counts.
  std::vector<std::size_t> new_address(c.address_count(), SIZE_MAX);
  Corpus out;
  std::size_t first_record = 0;
  std::size_t core_at = 0;
  for (std::size_t i = 0; i < c.runs.size(); ++i) {
    RunCounts kept_counts;
    const auto run_records =
        static_cast<std::size_t>(c.runs[i].records_with_addresses);
    for (std::size_t r = first_record; r < first_record + run_records; ++r) {
      if (!keep[r]) continue;
      ++kept_counts.records_with_addresses;
      for (std::size_t a = c.record_begin(r); a < c.record_ends[r]; ++a) {
        // Old address index to new one, for the author links below; SIZE_MAX remains for addresses
        // that were dropped.
        new_address[a] = out.address_institution.size();
        out.address_institution.push_back(c.address_institution[a]);
        out.address_country.push_back(c.address_country[a]);
        out.address_raw.push_back(c.address_raw[a]);
        // This column and the next two may be shorter than the address list or empty, so they are
        // copied only as far as they reach.
        if (a < c.address_shown.size()) {
          out.address_shown.push_back(c.address_shown[a]);
        }
        if (a < c.address_city.size()) {
          out.address_city.push_back(c.address_city[a]);
        }
        if (a < c.address_postal_code.size()) {
          out.address_postal_code.push_back(c.address_postal_code[a]);
        }
        ++kept_counts.addresses;
      }
      // Ends are offsets into the new address columns, so this must follow the copying of the
      // record's addresses.
      out.record_ends.push_back(out.address_institution.size());
      out.record_year.push_back(RecordYear(c, r));
      if (r < c.record_c3_ends.size()) {
        out.record_c3.insert(
            out.record_c3.end(),
            c.record_c3.begin() + static_cast<std::ptrdiff_t>(c.c3_begin(r)),
            c.record_c3.begin() +
                static_cast<std::ptrdiff_t>(c.record_c3_ends[r]));
        out.record_c3_ends.push_back(out.record_c3.size());
      }
    }
    first_record += run_records;
    const auto core_rows = static_cast<std::size_t>(c.runs[i].records);
    std::map<std::int32_t, std::int64_t>& left = dropped_years[i];
    for (std::size_t k = core_at;
         k < core_at + core_rows && k < c.core_year.size(); ++k) {
      const std::int32_t year = c.core_year[k];
      if (!InYears(filter, year)) continue;
      auto found = left.find(year);
      // Rows of core carry only a year here, so a record over the limit is matched to a row of its
      // run by year. If a run has 5 rows of 2019 and 2 such records from that year, the first 2
      // rows are skipped and 3 stay.
      if (found != left.end() && found->second > 0) {
        --found->second;
        continue;
      }
      out.core_year.push_back(year);
      ++kept_counts.records;
    }
    core_at += core_rows;
    out.runs.push_back(kept_counts);
  }
  for (const AuthorLink& link : c.author_links) {
    if (new_address[link.address] == SIZE_MAX) continue;
    out.author_links.push_back(AuthorLink{
        static_cast<std::uint32_t>(new_address[link.address]), link.author});
  }
  c.address_institution = std::move(out.address_institution);
  c.address_country = std::move(out.address_country);
  c.address_raw = std::move(out.address_raw);
  c.address_shown = std::move(out.address_shown);
  c.address_city = std::move(out.address_city);
  c.address_postal_code = std::move(out.address_postal_code);
  c.record_c3 = std::move(out.record_c3);
  c.record_c3_ends = std::move(out.record_c3_ends);
  c.record_ends = std::move(out.record_ends);
  c.record_year = std::move(out.record_year);
  c.core_year = std::move(out.core_year);
  c.author_links = std::move(out.author_links);
  c.runs = std::move(out.runs);
  Reintern(&c.institutions, &c.address_institution);
  Reintern(&c.countries, &c.address_country);
  Reintern(&c.raw_forms, &c.address_raw);
  // Without shown ids, reinterning would replace the table with an empty one.
  if (!c.address_shown.empty()) Reintern(&c.shown_forms, &c.address_shown);
  return counts;
}

}  // namespace report
