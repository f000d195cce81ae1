/*
 * Writes a line for each table edge between two different nodes, numbering them from 1 where the
 * edges count from 0, and returns early when Next fails.
 */
#include "report/outputs/vosviewer_network_file.h"

#include <string>

namespace report {

core::Status WriteVosviewerNetwork(const NetworkTable& table,
                                   const ByteSink& sink) {
  PieceWriter writer(sink);
  std::string& out = writer.text();
  for (const Edge& e : table.edges) {
    if (e.low == e.high) continue;
    out.append(std::to_string(e.low + 1)).append("\t");
    out.append(std::to_string(e.high + 1)).append("\t");
    out.append(std::to_string(e.papers)).append("\n");
    RETURN_IF_ERROR(writer.Next());
  }
  return writer.Finish();
}

}  // namespace report
