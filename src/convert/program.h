// affilnet-convert as a whole: the command line, then every input file
// recognised by its bytes and read, duplicates dropped, and data.txt (or
// its parts), institutions.tsv and convert-log.txt written.
//
// Exit status: 0 done, 1 an input or output failed, 2 bad usage or an
// input in no known format.
#ifndef AFFILNET_CONVERT_PROGRAM_H_
#define AFFILNET_CONVERT_PROGRAM_H_

#include <cstdio>
#include <string>
#include <vector>

namespace convert {

inline constexpr const char* kProgramName = "affilnet-convert";

// Runs the program on the arguments after its name; help and version go
// to `out`, messages to `err`. Returns the exit status.
int RunConvert(const std::vector<std::string>& args, std::FILE* out,
               std::FILE* err);

}  // namespace convert

#endif  // AFFILNET_CONVERT_PROGRAM_H_
