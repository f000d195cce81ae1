/*
 * Reads the command line from left to right in one pass and supplies the usage and version texts.
 * ParseOptions first resets *options, so whatever is not given keeps its default, and it stops at
 * the first error or at a request for help or the version. After a failure *options may hold the
 * part read so far, so it is meaningful only when the result is true.
 */
#include "report/options.h"

#include <charconv>

namespace report {
namespace {

// The project's version, as the package carries it (CMakeLists.txt).
constexpr const char* kVersion = AFFILNET_VERSION;

// Splits "--name=value" into name and value.
bool SplitInline(const std::string& arg, std::string* name,
                 std::string* value) {
  // Only the first equals sign splits, so "--out=a=b" gives the value "a=b". Without one, *value
  // is left untouched.
  const std::size_t equals = arg.find('=');
  if (equals == std::string::npos) {
    *name = arg;
    return false;
  }
  *name = arg.substr(0, equals);
  *value = arg.substr(equals + 1);
  return true;
}

bool ParseTop(const std::string& text, int* top) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // An empty text or a number too large for int sets ec, and "12x" leaves ptr short of the end.
  // *top changes only on success.
  if (ec != std::errc() || ptr != end || value < 1 || value > kMaxMapSize) {
    return false;
  }
  *top = value;
  return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options* options,
                  std::string* error) {
  *options = Options();
  bool only_dirs = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument are shorter than two characters and count as run
    // directories.
    if (only_dirs || arg.size() < 2 || arg[0] != '-') {
      options->run_dirs.push_back(arg);
      continue;
    }
    // After the first "--" this test is no longer reached, so a second one is taken as a
    // directory.
    if (arg == "--") {
      only_dirs = true;
      continue;
    }
    std::string name, value;
    const bool has_value = SplitInline(arg, &name, &value);
    if (name == "--help" || name == "-h" || name == "--version") {
      if (has_value) {
        *error = "option '" + name + "' takes no value";
        return false;
      }
      // The first of them decides; the rest of the line is not looked at.
      options->action = name == "--version" ? Options::Action::kVersion
                                            : Options::Action::kHelp;
      // Returns before the default directory is filled in, so run_dirs may be empty for these
      // actions.
      return true;
    }
    // Unknown names are turned away before a value is fetched, so they cannot consume the next
    // argument.
    if (name != "--out" && name != "--top" && name != "--thesaurus") {
      *error = "unknown option '" + name + "'";
      return false;
    }
    const std::string needs = name == "--out"   ? "a directory"
                              : name == "--top" ? "a number"
                                                : "a file";
    if (!has_value) {
      if (i + 1 == args.size()) {
        *error = "option '" + name + "' needs " + needs;
        return false;
      }
      // The next argument is taken as it stands, even with a leading dash: "--out --top" names a
      // directory "--top". Advancing i keeps the loop from reading it again.
      value = args[++i];
    }
    if (name == "--out" || name == "--thesaurus") {
      // Catches both "--out=" and an empty separate argument. When an option is repeated, the last
      // value stands.
      if (value.empty()) {
        *error = "option '" + name + "' needs " + needs;
        return false;
      }
      (name == "--out" ? options->out_dir : options->thesaurus) = value;
    } else if (!ParseTop(value, &options->top)) {
      *error = "option '--top' needs a whole number from 1 to " +
               std::to_string(kMaxMapSize) + ", not '" + value + "'";
      return false;
    }
  }
  if (options->run_dirs.empty()) options->run_dirs.push_back(".");
  return true;
}

// The map limit comes from kMaxMapSize, but the default of 300 is spelled out in the text and set
// again in Options::top, so the two must change together.
std::string UsageText() {
  return "Usage: affilnet-report [OPTION]... [RUN_DIR]...\n"
         "Reads the tables of finished affilnet runs (default: the current\n"
         "directory) and writes report.html (summary, map and tables of the\n"
         "collaboration network), country.net and fcountry.net (the country\n"
         "networks) and variants.txt (names that may be variants of one\n"
         "institution, as a thesaurus). Given several run directories, made\n"
         "on parts of one corpus, it combines them; given several runs or a\n"
         "thesaurus, it also writes institutions.net and finstitutions.net,\n"
         "the institution networks of the whole, with the names merged.\n"
         "\n"
         "  --out DIR         write the outputs into DIR (default: the\n"
         "                    current directory; made if missing)\n"
         "  --top N           institutions on the map (default 300, at most " +
         std::to_string(kMaxMapSize) +
         ")\n"
         "  --thesaurus FILE  merge institution names by FILE (lines\n"
         "                    'name<TAB>replacement', as variants.txt)\n"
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
