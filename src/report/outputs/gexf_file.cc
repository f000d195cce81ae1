#include "report/outputs/gexf_file.h"

#include <string>

#include "report/base/fraction.h"

namespace report {
namespace {

struct Attribute {
  const char* title;
  const char* type;
};
constexpr Attribute kNodeAttributes[] = {{"name", "string"},
                                         {"country", "string"},
                                         {"papers", "long"},
                                         {"addresses", "long"},
                                         {"fractional_strength", "double"},
                                         {"community", "long"},
                                         {"community_name", "string"},
                                         {"mean_year", "double"},
                                         {"x", "double"},
                                         {"y", "double"}};
constexpr Attribute kEdgeAttributes[] = {
    {"papers", "long"}, {"full", "long"}, {"fractional", "double"}};

void Value(int id, std::string_view value, std::string* out) {
  out->append("<attvalue for=\"").append(std::to_string(id));
  out->append("\" value=\"").append(value).append("\"/>");
}

void TextValue(int id, std::string_view text, std::string* out) {
  std::string escaped;
  AppendXml(text, &escaped);
  Value(id, escaped, out);
}

void Declare(const char* kind, std::span<const Attribute> attributes,
             std::string* out) {
  out->append("    <attributes class=\"").append(kind);
  out->append("\" mode=\"static\">\n");
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    out->append("      <attribute id=\"").append(std::to_string(i));
    out->append("\" title=\"").append(attributes[i].title);
    out->append("\" type=\"").append(attributes[i].type).append("\"/>\n");
  }
  out->append("    </attributes>\n");
}

}  // namespace

core::Status WriteGexf(const NetworkTable& table, const ByteSink& sink) {
  PieceWriter writer(sink);
  std::string& out = writer.text();
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gexf xmlns=\"http://www.gexf.net/1.2draft\" "
      "xmlns:viz=\"http://www.gexf.net/1.2draft/viz\" version=\"1.2\">\n"
      "  <meta><creator>affilnet-report</creator></meta>\n"
      "  <graph mode=\"static\" defaultedgetype=\"undirected\">\n";
  Declare("node", kNodeAttributes, &out);
  Declare("edge", kEdgeAttributes, &out);
  out += "    <nodes>\n";
  for (std::size_t v = 0; v < table.nodes.size(); ++v) {
    const TableNode& n = table.nodes[v];
    out.append("      <node id=\"").append(std::to_string(v + 1));
    out += "\" label=\"";
    AppendXml(n.label, &out);
    out += "\"><attvalues>";
    TextValue(0, n.name, &out);
    TextValue(1, n.country, &out);
    Value(2, std::to_string(n.papers), &out);
    Value(3, std::to_string(n.addresses), &out);
    Value(4, FormatMillionths(n.fstrength), &out);
    Value(5, std::to_string(n.community), &out);
    TextValue(6,
              table.community_names[static_cast<std::size_t>(n.community - 1)],
              &out);
    if (n.mean_year != 0) Value(7, YearText(n.mean_year), &out);
    Value(8, PositionText(n.x), &out);
    Value(9, PositionText(n.y), &out);
    out.append("</attvalues><viz:position x=\"").append(PositionText(n.x));
    out.append("\" y=\"").append(PositionText(-n.y));
    out += "\" z=\"0.0\"/></node>\n";
    RETURN_IF_ERROR(writer.Next());
  }
  out += "    </nodes>\n    <edges>\n";
  std::size_t id = 0;
  for (const Edge& e : table.edges) {
    out.append("      <edge id=\"").append(std::to_string(id++));
    out.append("\" source=\"").append(std::to_string(e.low + 1));
    out.append("\" target=\"").append(std::to_string(e.high + 1));
    out.append("\" weight=\"").append(std::to_string(e.papers));
    out += "\"><attvalues>";
    Value(0, std::to_string(e.papers), &out);
    Value(1, std::to_string(e.count), &out);
    Value(2, FormatMillionths(e.millionths), &out);
    out += "</attvalues></edge>\n";
    RETURN_IF_ERROR(writer.Next());
  }
  out += "    </edges>\n  </graph>\n</gexf>\n";
  return writer.Finish();
}

}  // namespace report
