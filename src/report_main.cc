// affilnet-report: reads the tables of finished affilnet runs and writes
// report.html, the country networks and, for several runs of one corpus,
// the combined institution networks.
#include <cstdio>
#include <string>
#include <vector>

#include "core/standard_streams.h"
#include "report/outputs/output_file.h"
#include "report/program.h"

int main(int argc, char** argv) {
  if (!core::OpenClosedStandardStreams()) return 1;
  report::InstallOutputCleanup();
  std::vector<std::string> args(argv + 1, argv + argc);
  return report::RunReport(args, stdout, stderr);
}
