// A whole network as the files for other tools (GraphML, GEXF, VOSviewer)
// write it: every vertex with its attributes and every edge, self-pairs
// included, with its papers, full and fractional counts. Vertex ids are
// the numbers of the Pajek files (vertex v has id v + 1).
//
// Positions come from LayOut (graph_measures.h) over the whole network,
// fitted into the map's frame (kMapWidth x kMapHeight, y downwards) and
// rounded to a tenth, so that the same tables give the same bytes and a
// name keeps nearly its place when a few others change. Countries have no
// communities of their own elsewhere; theirs are found here the same way
// (MeasureNetwork).
#ifndef AFFILNET_REPORT_OUTPUTS_NETWORK_TABLE_H_
#define AFFILNET_REPORT_OUTPUTS_NETWORK_TABLE_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/status.h"
#include "report/counting/networks.h"
#include "report/outputs/csv_tables.h"
#include "report/page/report_model.h"
#include "report/runs/corpus.h"

namespace report {

struct TableNode {
  std::string name;     // readable name, display text (valid UTF-8)
  std::string label;    // the label of the Pajek files, display text
  std::string country;  // display text; empty: none known
  std::int64_t papers = 0;
  std::int64_t addresses = 0;
  std::int64_t fstrength = 0;  // fractional strength, millionths
  std::int32_t community = 1;  // from 1, largest first, as on the page
  double mean_year = 0;        // 0: no year known
  double x = 0, y = 0;
};

struct NetworkTable {
  std::vector<TableNode> nodes;              // by vertex
  std::vector<std::string> community_names;  // of community c at c - 1
  std::span<const Edge> edges;               // in the order of the files
};

// The institution network of `model`.
core::Status InstitutionTable(const ReportModel& model, NetworkTable* out);
// The country network of `model`, whose addresses `corpus` holds.
core::Status CountryTable(const Corpus& corpus, const ReportModel& model,
                          NetworkTable* out);

// Gathers a file's bytes and hands them to `sink` in pieces of about
// 64 KiB, so that a network of millions of edges is never held whole.
class PieceWriter {
 public:
  explicit PieceWriter(const ByteSink& sink) : sink_(sink) {}
  std::string& text() { return text_; }
  // Hands over what is gathered once it is a whole piece.
  core::Status Next();
  core::Status Finish();

 private:
  const ByteSink& sink_;
  std::string text_;
};

// Appends `text` (display text) for XML element content or a quoted
// attribute value: & < > " ' as references, and U+FFFE and U+FFFF, which
// XML does not allow, as U+FFFD.
void AppendXml(std::string_view text, std::string* out);

// "1998.25" (two decimals), "" for 0; "312.4" (one decimal).
std::string YearText(double mean_year);
std::string PositionText(double value);

}  // namespace report

#endif  // AFFILNET_REPORT_OUTPUTS_NETWORK_TABLE_H_
