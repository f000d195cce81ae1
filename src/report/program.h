// affilnet-report as a whole: the command line, then
//
//   read the thesaurus, if any -> lock the output directory (held to the
//   end) -> read the runs (each under its shared lock) -> the address
//   model -> names merged by the thesaurus -> the institution and country
//   networks -> measures, variant search and figures -> the outputs, all
//   written before any takes its name (output_file.h)
//
// and the exit status: 0 done, 1 a run, the thesaurus or an output failed
// (one line "affilnet-report: <where>: <problem>" on standard error;
// thesaurus warnings are lines "affilnet-report: <file>:<line>: warning:
// ..." before it), 2 bad usage.
#ifndef AFFILNET_REPORT_PROGRAM_H_
#define AFFILNET_REPORT_PROGRAM_H_

#include <cstdio>
#include <string>
#include <vector>

namespace report {

inline constexpr const char* kProgramName = "affilnet-report";

// Runs the program on the arguments after its name; help and version go
// to `out`, messages to `err`. Returns the exit status.
int RunReport(const std::vector<std::string>& args, std::FILE* out,
              std::FILE* err);

}  // namespace report

#endif  // AFFILNET_REPORT_PROGRAM_H_
