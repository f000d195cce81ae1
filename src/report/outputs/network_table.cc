/*
 * Fills a NetworkTable from the report's model and holds the helpers for writing one out:
 * gathering pieces, escaping text, formatting numbers. Both table functions fill the nodes first,
 * then name the communities, which reads the names and papers just stored, and set the positions
 * last. The table's edges are only a view, so the network's edges must outlive the table.
 */
#include "report/outputs/network_table.h"

#include <cmath>
#include <cstdio>

#include "report/base/html_text.h"
#include "report/counting/graph_measures.h"
#include "report/counting/map_geometry.h"
#include "report/names/community_names.h"
#include "report/names/vertex_profile.h"

namespace report {
namespace {

using core::Status;

constexpr double kMargin = 40;

// Positions of every vertex of `network`, laid out by the fractional counts
// and fitted into the map's frame.
Status Positions(const CountedNetwork& network,
                 std::span<const std::int32_t> community,
                 std::vector<TableNode>* nodes) {
  // The two lists run in parallel: the weight at index i belongs to the link at index i.
  std::vector<Link> links;
  std::vector<double> weights;
  for (const Edge& e : network.edges) {
    // These edges are left out of the layout only; the table still lists them.
    if (e.low == e.high || e.millionths == 0) continue;
    links.emplace_back(e.low, e.high);
    weights.push_back(static_cast<double>(e.millionths));
  }
  std::vector<Point> points;
  RETURN_IF_ERROR(LayOut(network.labels, community, links, weights, &points));
  FitInto(Frame{kMapWidth, kMapHeight, kMargin}, &points);
  // Rounds to a tenth: 312.44 becomes 3124.4, then 3124, then 312.4. The nodes must already be
  // sized, one for each point.
  for (std::size_t v = 0; v < points.size(); ++v) {
    (*nodes)[v].x = std::round(points[v].x * 10) / 10;
    (*nodes)[v].y = std::round(points[v].y * 10) / 10;
  }
  return Status();
}

void NameTheCommunities(std::span<const std::int32_t> community,
                        std::size_t count, NetworkTable* out) {
  std::vector<std::int64_t> papers;
  for (const TableNode& node : out->nodes) papers.push_back(node.papers);
  out->community_names =
      NameCommunities(community, count, papers,
                      [&](std::uint32_t v) { return out->nodes[v].name; });
}

}  // namespace

Status InstitutionTable(const ReportModel& model, NetworkTable* out) {
  const CountedNetwork& net = model.institutions;
  const VertexMeasures& m = model.measures;
  *out = NetworkTable();
  out->edges = net.edges;
  out->nodes.resize(net.names.size());
  for (std::size_t v = 0; v < net.names.size(); ++v) {
    TableNode& node = out->nodes[v];
    node.name = DisplayText(model.readable[v]);
    node.label = DisplayText(net.labels[v]);
    // A vertex without a country has no index into the names, so its field keeps the empty string.
    const std::uint32_t k = model.profile.country[v];
    if (k != kNoCountry) node.country = DisplayText(model.countries.names[k]);
    node.papers = model.institution_papers.papers[v];
    node.addresses = model.profile.addresses[v];
    node.fstrength = m.fstrength[v];
    // The measures number communities from 0, the table from 1.
    node.community = m.community[v] + 1;
    node.mean_year = model.institution_papers.mean_year[v];
  }
  NameTheCommunities(m.community, m.community_sizes.size(), out);
  return Positions(net, m.community, &out->nodes);
}

Status CountryTable(const Corpus& corpus, const ReportModel& model,
                    NetworkTable* out) {
  const CountedNetwork& net = model.countries;
  *out = NetworkTable();
  out->edges = net.edges;
  out->nodes.resize(net.names.size());
  VertexMeasures m;
  RETURN_IF_ERROR(MeasureNetwork(net.names.size(), net.edges, &m));
  // The ids number country names, not vertices, so each goes through vertex_of_name first; three
  // addresses of one country add 3 to its node. The nodes must be resized before this.
  for (std::uint32_t id : corpus.address_country) {
    ++out->nodes[model.country_numbering.vertex_of_name[id]].addresses;
  }
  const VertexPapers& p = model.country_papers;
  for (std::size_t k = 0; k < net.names.size(); ++k) {
    TableNode& node = out->nodes[k];
    node.name = DisplayText(net.names[k]);
    node.label = DisplayText(net.labels[k]);
    // A country's own name fills this field, so it means the same in both tables.
    node.country = node.name;
    node.papers = p.papers[k];
    node.fstrength = m.fstrength[k];
    node.community = m.community[k] + 1;
    node.mean_year = p.mean_year[k];
  }
  NameTheCommunities(m.community, m.community_sizes.size(), out);
  return Positions(net, m.community, &out->nodes);
}

// A piece goes out only from 65536 bytes on; 65535 stay gathered. It can exceed that by whatever
// was appended since the last call.
Status PieceWriter::Next() {
  if (text_.size() < (std::size_t{1} << 16)) return Status();
  return Finish();
}

// The text is cleared only after the sink succeeds, and the sink must be done with the bytes by
// the time it returns.
Status PieceWriter::Finish() {
  RETURN_IF_ERROR(sink_(text_));
  text_.clear();
  return Status();
}

// Scans for the three UTF-8 bytes of U+FFFE and U+FFFF (EF BF BE and EF BF BF). The stretch before
// each goes through AppendHtml, the replacement is added directly, and the last call appends the
// rest, or the whole text when neither occurs.
void AppendXml(std::string_view text, std::string* out) {
  std::size_t from = 0;
  // Adding to i instead of subtracting from the size keeps texts under two bytes from wrapping
  // around to a huge bound.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == '\xEF' && text[i + 1] == '\xBF' &&
        (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
      AppendHtml(text.substr(from, i - from), out);
      *out += "\xEF\xBF\xBD";
      from = i + 3;
      // With the loop's own step this skips all three bytes: a match at 1 resumes at 4, where the
      // next stretch also starts.
      i += 2;
    }
  }
  AppendHtml(text.substr(from), out);
}

std::string YearText(double mean_year) {
  if (mean_year == 0) return "";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", mean_year);
  return buffer;
}

// Compares the printed text, not the value, because a small negative such as -0.04 also prints as
// "-0.0".
std::string PositionText(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  // "-0.0" and "0.0" are one place.
  return std::string(buffer) == "-0.0" ? "0.0" : buffer;
}

}  // namespace report
