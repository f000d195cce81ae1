/*
 * Turns a NetworkTable into GraphML text: first the keys, then the nodes, then the edges.
 * Everything is appended to the one string that PieceWriter owns, and after each node or edge the
 * writer may hand that string to the sink and empty it. A failing sink ends the writing at once
 * with its status, so the closing tags are added only when no earlier piece has failed.
 */
#include "report/outputs/graphml_file.h"

#include <string>

#include "report/base/fraction.h"

namespace report {
namespace {

struct Key {
  const char* name;
  const char* type;
};
// WriteGraphml spells the ids out by hand, so a new attribute needs an entry here and a Data call
// there with the same name behind its prefix.
constexpr Key kNodeKeys[] = {
    {"name", "string"},      {"label", "string"},
    {"country", "string"},   {"papers", "long"},
    {"addresses", "long"},   {"fractional_strength", "double"},
    {"community", "long"},   {"community_name", "string"},
    {"mean_year", "double"}, {"x", "double"},
    {"y", "double"}};
constexpr Key kEdgeKeys[] = {{"weight", "long"},
                             {"papers", "long"},
                             {"full", "long"},
                             {"fractional", "double"}};

// Key ids are unique in the document: "n" or "e" and the attribute name.
void Data(const char* key, std::string_view value, std::string* out) {
  out->append("<data key=\"").append(key).append("\">");
  out->append(value);
  out->append("</data>");
}

// Escapes before calling Data, which copies its value as it stands; numbers hold no markup and go
// to Data directly.
void TextData(const char* key, std::string_view text, std::string* out) {
  std::string escaped;
  AppendXml(text, &escaped);
  Data(key, escaped, out);
}

}  // namespace

core::Status WriteGraphml(const NetworkTable& table, std::string_view graph_id,
                          const ByteSink& sink) {
  PieceWriter writer(sink);
  // This reference stays good through both loops, as the writer clears its string between pieces
  // but never replaces it.
  std::string& out = writer.text();
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
      "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n";
  // Spans give the two arrays, of different lengths, one type, so a single loop declares both. The
  // first letter of the kind picks the prefix: papers becomes n_papers for nodes and e_papers for
  // edges.
  for (const auto& [keys, kind] :
       {std::pair{std::span<const Key>(kNodeKeys), "node"},
        std::pair{std::span<const Key>(kEdgeKeys), "edge"}}) {
    for (const Key& key : keys) {
      out.append("  <key id=\"").append(kind[0] == 'n' ? "n_" : "e_");
      out.append(key.name).append("\" for=\"");
      out.append(kind).append("\" attr.name=\"").append(key.name);
      out.append("\" attr.type=\"").append(key.type).append("\"/>\n");
    }
  }
  // The id goes out unescaped, so the caller must pass one that is fit for an attribute value.
  out.append("  <graph id=\"").append(graph_id);
  out.append("\" edgedefault=\"undirected\">\n");
  for (std::size_t v = 0; v < table.nodes.size(); ++v) {
    const TableNode& n = table.nodes[v];
    out.append("    <node id=\"").append(std::to_string(v + 1)).append("\">");
    TextData("n_name", n.name, &out);
    TextData("n_label", n.label, &out);
    TextData("n_country", n.country, &out);
    Data("n_papers", std::to_string(n.papers), &out);
    Data("n_addresses", std::to_string(n.addresses), &out);
    Data("n_fractional_strength", FormatMillionths(n.fstrength), &out);
    Data("n_community", std::to_string(n.community), &out);
    // Communities count from 1 and their names from 0: community 3 has its name at index 2.
    TextData("n_community_name",
             table.community_names[static_cast<std::size_t>(n.community - 1)],
             &out);
    if (n.mean_year != 0) Data("n_mean_year", YearText(n.mean_year), &out);
    Data("n_x", PositionText(n.x), &out);
    Data("n_y", PositionText(n.y), &out);
    out += "</node>\n";
    RETURN_IF_ERROR(writer.Next());
  }
  for (const Edge& e : table.edges) {
    // The ends are vertex indexes from 0; adding 1 matches the node ids above, so low 0 and high 4
    // give source 1 and target 5.
    out.append("    <edge source=\"").append(std::to_string(e.low + 1));
    out.append("\" target=\"").append(std::to_string(e.high + 1)).append("\">");
    Data("e_weight", std::to_string(e.papers), &out);
    Data("e_papers", std::to_string(e.papers), &out);
    Data("e_full", std::to_string(e.count), &out);
    Data("e_fractional", FormatMillionths(e.millionths), &out);
    out += "</edge>\n";
    RETURN_IF_ERROR(writer.Next());
  }
  out += "  </graph>\n</graphml>\n";
  return writer.Finish();
}

}  // namespace report
