// The command line of affilnet-report:
//
//   affilnet-report [--out DIR] [--top N] [--thesaurus FILE]
//                   [--years FROM-TO] [--period K] [--max-institutions N]
//                   [--uk-nations] [RUN_DIR...]
//   affilnet-report --help | --version
//
// Options may come before, between and after the run directories, as
// "--out DIR" or "--out=DIR"; "--" ends the options.
#ifndef AFFILNET_REPORT_OPTIONS_H_
#define AFFILNET_REPORT_OPTIONS_H_

#include <string>
#include <vector>

namespace report {

inline constexpr int kMaxMapSize = 10000;
inline constexpr int kMaxPeriod = 1000;

struct Options {
  enum class Action { kReport, kHelp, kVersion };
  Action action = Action::kReport;
  std::vector<std::string> run_dirs;  // "." when none is given
  std::string out_dir = ".";
  int top = 300;
  std::string thesaurus;  // empty: none
  int first_year = 0;     // --years; 0: no bound
  int last_year = 0;
  int period = 0;            // --period; 0: no period networks
  int max_institutions = 0;  // 0: every record
  bool uk_nations = false;
};

// Parses the arguments after the program name. Returns false with a
// one-line message (no program name, no line end) on bad usage.
bool ParseOptions(const std::vector<std::string>& args, Options* options,
                  std::string* error);

std::string UsageText();    // --help, ends with a line end
std::string VersionText();  // --version, one line with its line end

}  // namespace report

#endif  // AFFILNET_REPORT_OPTIONS_H_
