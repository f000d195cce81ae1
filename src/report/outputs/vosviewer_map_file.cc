/*
 * Builds one line per table node in the text of a PieceWriter, calling Next after each node and
 * Finish at the end, and returns early when Next fails.
 */
#include "report/outputs/vosviewer_map_file.h"

#include <algorithm>

#include "report/base/fraction.h"
#include "report/base/html_text.h"

namespace report {

// The name Univ "X", Y comes out as "Univ ""X"", Y".
void AppendVosviewerField(std::string_view text, std::string* out) {
  const bool quoted = text.find_first_of(",;\"") != std::string_view::npos;
  if (quoted) *out += '"';
  for (char c : text) {
    if (c == '\t') {
      *out += ' ';
    } else if (c == '"') {
      *out += "\"\"";
    } else {
      *out += c;
    }
  }
  if (quoted) *out += '"';
}

core::Status WriteVosviewerMap(const NetworkTable& table,
                               const ByteSink& sink) {
  PieceWriter writer(sink);
  std::string& out = writer.text();
  out +=
      "id\tlabel\tdescription\tx\ty\tcluster\tweight<Papers>\t"
      "weight<Addresses>\tweight<Fractional strength>\tscore<Mean year>\n";
  for (std::size_t v = 0; v < table.nodes.size(); ++v) {
    const TableNode& n = table.nodes[v];
    out.append(std::to_string(v + 1)).append("\t");
    AppendVosviewerField(n.name, &out);
    out += '\t';
    // The HTML text is built apart and then passed through AppendVosviewerField, so that
    // semicolons or quotes the HTML brings in are quoted too.
    std::string description;
    AppendHtml(n.label, &description);
    // A node whose label is itself the country gets no bracket, which would only say the same
    // twice.
    if (!n.country.empty() && n.country != n.label) {
      description += " (";
      AppendHtml(n.country, &description);
      description += ')';
    }
    AppendVosviewerField(description, &out);
    out.append("\t").append(PositionText(n.x));
    out.append("\t").append(PositionText(n.y)).append("\t");
    out += std::to_string(std::min(n.community, kVosviewerClusters));
    out.append("\t").append(std::to_string(n.papers));
    out.append("\t").append(std::to_string(n.addresses));
    out.append("\t").append(FormatMillionths(n.fstrength));
    out.append("\t").append(YearText(n.mean_year)).append("\n");
    RETURN_IF_ERROR(writer.Next());
  }
  return writer.Finish();
}

}  // namespace report
