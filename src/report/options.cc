#include "report/options.h"

#include <string_view>

#include "text/command_line.h"

namespace report {
namespace {

// The project's version, as the package carries it (CMakeLists.txt).
constexpr const char* kVersion = AFFILNET_VERSION;

// "2015-2019", or one year "2019".
bool ParseYears(const std::string& years, int* first, int* last) {
  const std::size_t dash = years.find('-');
  const std::string_view whole(years);
  if (dash == std::string::npos) {
    if (!text::ParseWholeNumber(whole, 1000, 2999, first)) return false;
    *last = *first;
    return true;
  }
  return text::ParseWholeNumber(whole.substr(0, dash), 1000, 2999, first) &&
         text::ParseWholeNumber(whole.substr(dash + 1), 1000, 2999, last) &&
         *first <= *last;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options* options,
                  std::string* error) {
  *options = Options();
  bool only_dirs = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_dirs || arg.size() < 2 || arg[0] != '-') {
      options->run_dirs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_dirs = true;
      continue;
    }
    std::string name, value;
    const bool has_value = text::SplitInlineOption(arg, &name, &value);
    if (name == "--help" || name == "-h" || name == "--version") {
      if (has_value) {
        *error = "option '" + name + "' takes no value";
        return false;
      }
      // The first of them decides; the rest of the line is not looked at.
      options->action = name == "--version" ? Options::Action::kVersion
                                            : Options::Action::kHelp;
      return true;
    }
    if (name == "--uk-nations") {
      if (has_value) {
        *error = "option '" + name + "' takes no value";
        return false;
      }
      options->uk_nations = true;
      continue;
    }
    if (name != "--out" && name != "--top" && name != "--thesaurus" &&
        name != "--years" && name != "--period" &&
        name != "--max-institutions") {
      *error = "unknown option '" + name + "'";
      return false;
    }
    const std::string needs = name == "--out"         ? "a directory"
                              : name == "--thesaurus" ? "a file"
                              : name == "--years"     ? "years FROM-TO"
                                                      : "a number";
    if (!has_value) {
      if (i + 1 == args.size()) {
        *error = "option '" + name + "' needs " + needs;
        return false;
      }
      value = args[++i];
    }
    if (name == "--out" || name == "--thesaurus") {
      if (value.empty()) {
        *error = "option '" + name + "' needs " + needs;
        return false;
      }
      (name == "--out" ? options->out_dir : options->thesaurus) = value;
    } else if (name == "--years") {
      if (!ParseYears(value, &options->first_year, &options->last_year)) {
        *error =
            "option '--years' needs two years FROM-TO (from 1000 to 2999, "
            "FROM not after TO) or one year, not '" +
            value + "'";
        return false;
      }
    } else {
      const int high = name == "--top"      ? kMaxMapSize
                       : name == "--period" ? kMaxPeriod
                                            : 1000000;
      int* field = name == "--top"      ? &options->top
                   : name == "--period" ? &options->period
                                        : &options->max_institutions;
      if (!text::ParseWholeNumber(value, 1, high, field)) {
        *error = "option '" + name + "' needs a whole number from 1 to " +
                 std::to_string(high) + ", not '" + value + "'";
        return false;
      }
    }
  }
  if (options->run_dirs.empty()) options->run_dirs.push_back(".");
  return true;
}

std::string UsageText() {
  return "Usage: affilnet-report [OPTION]... [RUN_DIR]...\n"
         "Reads the tables of finished affilnet runs (default: the current\n"
         "directory) and writes report.html (summary, map and tables of the\n"
         "collaboration network), country.net, fcountry.net and pcountry.net\n"
         "(the country networks by full, fractional and paper counts),\n"
         "pinstitutions.net (the institution network by papers), the tables\n"
         "institutions.csv, pairs.csv, countries.csv, country-pairs.csv and\n"
         "years.csv, and variants.txt (names that may be variants of one\n"
         "institution, as a thesaurus). Given several run directories, made\n"
         "on parts of one corpus, it combines them; given several runs, a\n"
         "thesaurus, --years or --max-institutions, it also writes\n"
         "institutions.net and finstitutions.net, the institution networks\n"
         "of the whole, with the names merged.\n"
         "\n"
         "  --out DIR         write the outputs into DIR (default: the\n"
         "                    current directory; made if missing)\n"
         "  --top N           institutions on the map (default 300, at most " +
         std::to_string(kMaxMapSize) +
         ")\n"
         "  --thesaurus FILE  merge institution names by FILE (lines\n"
         "                    'name<TAB>replacement', as variants.txt)\n"
         "  --years FROM-TO   count only the records of these years\n"
         "  --period K        also write the networks of each K years\n"
         "  --max-institutions N\n"
         "                    leave out the records that name more than N\n"
         "                    institutions (default: keep every record)\n"
         "  --uk-nations      count England, Scotland, Wales and North\n"
         "                    Ireland apart (default: as UK)\n"
         "  --help            show this help and exit\n"
         "  --version         show the version and exit\n"
         "\n"
         "It never writes a file that affilnet writes, and reads the run\n"
         "directories without changing them. Exit status: 0 when done, 1\n"
         "when a run directory cannot be read (missing or damaged tables,\n"
         "another run at work there), the thesaurus cannot be used (bad\n"
         "lines, a cycle of merges) or an output cannot be written, 2 on\n"
         "bad usage.\n";
}

std::string VersionText() {
  return std::string("affilnet-report ") + kVersion + "\n";
}

}  // namespace report
