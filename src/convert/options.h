// The command line of affilnet-convert:
//
//   affilnet-convert [--out DIR] [--force] [--part-mb N]
//                    [--prefer wos,scopus,openalex] [--jobs N]
//                    [--names-as-written] [--] FILE|DIR...
//   affilnet-convert --help | --version
//
// Options may come before, between and after the inputs, as "--out DIR" or
// "--out=DIR"; "--" ends the options.
#ifndef AFFILNET_CONVERT_OPTIONS_H_
#define AFFILNET_CONVERT_OPTIONS_H_

#include <array>
#include <string>
#include <vector>

#include "convert/record.h"

namespace convert {

// Under the 2 GB that one affilnet run takes.
inline constexpr int kDefaultPartMb = 1900;
inline constexpr int kMaxPartMb = 2000;
inline constexpr int kMaxJobs = 256;

struct Options {
  enum class Action { kConvert, kHelp, kVersion };
  Action action = Action::kConvert;
  std::vector<std::string> inputs;  // files and directories, as given
  std::string out_dir = ".";
  bool force = false;
  int part_mb = kDefaultPartMb;
  // The sources, the preferred first: a duplicate keeps the copy of the
  // source that comes first here.
  std::array<Source, 3> prefer = {Source::kWos, Source::kScopus,
                                  Source::kOpenAlex};
  int jobs = 0;  // 0: the number of cores
  bool names_as_written = false;
};

// Parses the arguments after the program name. Returns false with a
// one-line message (no program name, no line end) on bad usage.
bool ParseOptions(const std::vector<std::string>& args, Options* options,
                  std::string* error);

// "wos", "scopus", "openalex".
const char* SourceName(Source source);

std::string UsageText();    // --help, ends with a line end
std::string VersionText();  // --version, one line with its line end

}  // namespace convert

#endif  // AFFILNET_CONVERT_OPTIONS_H_
