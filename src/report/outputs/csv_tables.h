// The tables of the report as CSV files for a spreadsheet, every row
// rather than the page's first ones: UTF-8 with a byte-order mark (by
// which spreadsheets know the encoding), a header row, CR LF line ends and
// RFC 4180 quoting (a field holding a comma, a double quote, CR or LF is
// quoted, its quotes doubled). Names are display text (html_text.h). A
// text field that opens with = + - @ TAB or CR, which a spreadsheet would
// take for a formula, is written with a leading apostrophe.
//
//   institutions.csv   vertex,label,name,country,papers,full_count,
//                      fractional_count,paper_strength,addresses,degree,
//                      community,mean_year
//   pairs.csv          vertex_a,vertex_b,label_a,label_b,name_a,name_b,
//                      papers,full_count,fractional_count
//   countries.csv      vertex,country,papers,full_count,fractional_count,
//                      addresses,domestic_papers,domestic_full_count,
//                      domestic_fractional_count
//   country-pairs.csv  vertex_a,vertex_b,country_a,country_b,papers,
//                      full_count,fractional_count
//   years.csv          year,records,records_with_addresses,
//                      multi_institution_records,multi_country_records,
//                      institutions,countries
//
// Vertex numbers are those of the network files (from 1), community numbers
// those of the page. Rows go by papers, then full count, descending, ties
// by vertex numbers; pairs leave out self-pairs (the domestic columns hold
// them for countries); years ascend, "no year" last. Fractional counts carry
// six decimals, mean years two (empty: no year known).
#ifndef AFFILNET_REPORT_OUTPUTS_CSV_TABLES_H_
#define AFFILNET_REPORT_OUTPUTS_CSV_TABLES_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "report/page/report_model.h"
#include "report/runs/corpus.h"

namespace report {

// Takes the bytes of a file piece after piece (an output file).
using ByteSink = std::function<core::Status(std::string_view)>;

struct CsvTable {
  std::string_view name;
  // Writes the whole file into the sink, in pieces of about 64 KiB, so
  // that a table of millions of pairs is never held whole.
  std::function<core::Status(const ByteSink&)> write;
};

// The five files, in the order above. `corpus` and `model` must outlive
// the writers.
std::vector<CsvTable> CsvTables(const Corpus& corpus, const ReportModel& model);

// Appends `text` (valid UTF-8) as one CSV field.
void AppendCsvField(std::string_view text, std::string* out);

}  // namespace report

#endif  // AFFILNET_REPORT_OUTPUTS_CSV_TABLES_H_
