// affilnet-convert: turns Scopus, OpenAlex and Web of Science exports, in
// any mix and with overlaps, into one de-duplicated data.txt in the tagged
// layout that affilnet reads.
#include <cstdio>
#include <string>
#include <vector>

#include "convert/program.h"
#include "core/standard_streams.h"

int main(int argc, char** argv) {
  if (!core::OpenClosedStandardStreams()) return 1;
  std::vector<std::string> args(argv + 1, argv + argc);
  return convert::RunConvert(args, stdout, stderr);
}
