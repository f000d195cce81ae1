// pajek_file.h - the network files in the layout of mtrx.net and fmtrx.net,
// so that a combined or country network reads like a run's own:
//
//   *Vertices   n                 "*Vertices", three blanks, n; no line end
//   1 "name"                      before it; then CR LF and one line per
//   ...                           vertex, by number: number, blank, name in
//   *Edges                        double quotes (text/pajek_label.h)
//   10   11   3                   one line per edge in key order: lower
//   ...                           number, three blanks, higher number, three
//                                 blanks, the count; CR LF after the last
//                                 line, no end byte
//
// The integer file gives every edge its whole count (or its papers); the
// fractional file gives the count with six decimals and leaves out the
// edges whose count is 0.000000.
#ifndef AFFILNET_REPORT_OUTPUTS_PAJEK_FILE_H_
#define AFFILNET_REPORT_OUTPUTS_PAJEK_FILE_H_

#include <span>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "report/counting/networks.h"
#include "report/outputs/output_file.h"

namespace report {

inline constexpr std::string_view kPajekVertices = "*Vertices   ";
inline constexpr std::string_view kPajekEdges = "*Edges";
inline constexpr std::string_view kPajekLineEnd = "\r\n";
inline constexpr std::string_view kPajekGap = "   ";

// Which count of an edge a file gives: the full count (mtrx.net), the
// fractional count (fmtrx.net) or the papers, written as a full count is.
enum class PajekCount { kFull, kFractional, kPapers };

// Writes the network whose vertex v (from 0) is labelled labels[v].
core::Status WritePajek(const std::vector<std::string_view>& labels,
                        std::span<const Edge> edges, PajekCount count,
                        OutputFile* out);

}  // namespace report

#endif  // AFFILNET_REPORT_OUTPUTS_PAJEK_FILE_H_
