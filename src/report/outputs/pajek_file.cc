/*
 * Streams a network to an OutputFile as text, vertices before edges, one Write per line from a
 * single reused buffer, and returns at once with the status of the first Write that fails.
 */
#include "report/outputs/pajek_file.h"

#include <string>

#include "report/base/fraction.h"
#include "text/pajek_label.h"

namespace report {

core::Status WritePajek(const std::vector<std::string_view>& labels,
                        std::span<const Edge> edges, PajekCount count,
                        OutputFile* out) {
  const bool fractional = count == PajekCount::kFractional;
  std::string line(kPajekVertices);
  line += std::to_string(labels.size());
  RETURN_IF_ERROR(out->Write(line));
  for (std::size_t v = 0; v < labels.size(); ++v) {
    // A line carries the CR LF that ends the line before it, so the last line is closed by the
    // final Write alone.
    line.assign(kPajekLineEnd);
    line += std::to_string(v + 1);
    line += ' ';
    text::AppendPajekLabel(labels[v], &line);
    RETURN_IF_ERROR(out->Write(line));
  }
  line.assign(kPajekLineEnd);
  line += kPajekEdges;
  RETURN_IF_ERROR(out->Write(line));
  for (const Edge& e : edges) {
    // The file states no number of edges, so a skipped edge leaves no total to correct.
    if (fractional && e.millionths == 0) continue;
    line.assign(kPajekLineEnd);
    line += std::to_string(e.low + 1);
    line += kPajekGap;
    line += std::to_string(e.high + 1);
    line += kPajekGap;
    if (fractional) {
      AppendMillionths(e.millionths, &line);
    } else {
      line += std::to_string(count == PajekCount::kPapers ? e.papers : e.count);
    }
    RETURN_IF_ERROR(out->Write(line));
  }
  return out->Write(kPajekLineEnd);
}

}  // namespace report
