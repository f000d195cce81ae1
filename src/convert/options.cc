/*
 * Turns the command line into an Options value and supplies the help and version texts.
 * ParseOptions goes through the arguments once from left to right, sorting them into inputs and
 * options, and hands the value of --prefer to ParsePrefer. Source names are spelled only in
 * SourceName for parsing, and SourceFromName searches through it. Nothing here prints or exits: a
 * failure is returned as false with a message in *error, and a help or version request as an
 * action.
 */
#include "convert/options.h"

#include "text/command_line.h"

namespace convert {
namespace {

// The project's version, as the package carries it (CMakeLists.txt).
constexpr const char* kVersion = AFFILNET_VERSION;

// The match is exact, so "WoS" is refused. *source is written only when a name matches.
bool SourceFromName(const std::string& name, Source* source) {
  for (Source s : {Source::kWos, Source::kScopus, Source::kOpenAlex}) {
    if (name == SourceName(s)) {
      *source = s;
      return true;
    }
  }
  return false;
}

// "scopus,wos": the named sources first, in that order, then the others in
// the default order.
bool ParsePrefer(const std::string& text, std::array<Source, 3>* prefer) {
  std::vector<Source> order;
  std::size_t start = 0;
  // The test is <= so that an empty list or a trailing comma still yields an empty name, which is
  // refused: for "wos," the second round starts at 4, the length of the text.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    Source source;
    if (!SourceFromName(text.substr(start, comma - start), &source)) {
      return false;
    }
    // Refusing a repeated source also keeps order from growing past three entries.
    for (Source seen : order) {
      if (seen == source) return false;
    }
    order.push_back(source);
    start = comma + 1;
  }
  // Adds the sources not named, so "scopus" alone gives scopus, wos, openalex. Afterwards order
  // holds each source once, which the copy into the three places of *prefer relies on.
  for (Source s : {Source::kWos, Source::kScopus, Source::kOpenAlex}) {
    bool named = false;
    for (Source seen : order) named = named || seen == s;
    if (!named) order.push_back(s);
  }
  for (std::size_t i = 0; i < prefer->size(); ++i) (*prefer)[i] = order[i];
  return true;
}

}  // namespace

const char* SourceName(Source source) {
  switch (source) {
    case Source::kWos:
      return "wos";
    case Source::kScopus:
      return "scopus";
    case Source::kOpenAlex:
      return "openalex";
  }
  // Reached only by a value that is none of the enumerators. A new source needs a case above and a
  // place in the two lists that SourceFromName and ParsePrefer go through.
  return "";
}

// On false, *options may be partly filled and should not be used. A repeated --out or --prefer
// replaces the earlier value.
bool ParseOptions(const std::vector<std::string>& args, Options* options,
                  std::string* error) {
  *options = Options();
  bool only_inputs = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as inputs; the size test also comes before arg[0] is
    // read.
    if (only_inputs || arg.size() < 2 || arg[0] != '-') {
      options->inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_inputs = true;
      continue;
    }
    std::string name, value;
    const bool has_value = text::SplitInlineOption(arg, &name, &value);
    if (name == "--help" || name == "-h" || name == "--version" ||
        name == "--force" || name == "--names-as-written") {
      if (has_value) {
        *error = "option '" + name + "' takes no value";
        return false;
      }
      if (name == "--force") {
        options->force = true;
        continue;
      }
      if (name == "--names-as-written") {
        options->names_as_written = true;
        continue;
      }
      // The first of them decides; the rest of the line is not looked at.
      options->action = name == "--version" ? Options::Action::kVersion
                                            : Options::Action::kHelp;
      // Returning here skips the check for inputs, so "--help" works alone. An error further left
      // on the line has already ended the parse.
      return true;
    }
    // Unknown names are refused before a value is looked for, and the final else below can take
    // --jobs for granted.
    if (name != "--out" && name != "--part-mb" && name != "--prefer" &&
        name != "--jobs") {
      *error = "unknown option '" + name + "'";
      return false;
    }
    const std::string needs = name == "--out"      ? "a directory"
                              : name == "--prefer" ? "a list of sources"
                                                   : "a number";
    // Without an inline value the next argument is taken whatever it looks like, even with a
    // leading "-"; ++i keeps the loop from reading it again.
    if (!has_value) {
      if (i + 1 == args.size()) {
        *error = "option '" + name + "' needs " + needs;
        return false;
      }
      value = args[++i];
    }
    if (name == "--out") {
      // An empty value can come inline or as an empty argument, so it is tested after both ways
      // have met.
      if (value.empty()) {
        *error = "option '--out' needs a directory";
        return false;
      }
      options->out_dir = value;
    } else if (name == "--prefer") {
      if (!ParsePrefer(value, &options->prefer)) {
        *error =
            "option '--prefer' needs sources from wos, scopus and openalex, "
            "each at most once, separated by commas, not '" +
            value + "'";
        return false;
      }
    } else if (name == "--part-mb") {
      // The check and its message use the same constant, so the range shown stays the one
      // enforced.
      if (!text::ParseWholeNumber(value, 1, kMaxPartMb, &options->part_mb)) {
        *error = "option '--part-mb' needs a whole number from 1 to " +
                 std::to_string(kMaxPartMb) + ", not '" + value + "'";
        return false;
      }
    } else if (!text::ParseWholeNumber(value, 1, kMaxJobs, &options->jobs)) {
      *error = "option '--jobs' needs a whole number from 1 to " +
               std::to_string(kMaxJobs) + ", not '" + value + "'";
      return false;
    }
  }
  // Tested only after the loop, since inputs may stand anywhere among the options.
  if (options->inputs.empty()) {
    *error = "no input file given";
    return false;
  }
  return true;
}

std::string UsageText() {
  // The default part size comes from its constant, but the default order of --prefer is spelled
  // out and must be changed by hand along with the list in ParsePrefer.
  return "Usage: affilnet-convert [OPTION]... [--] FILE|DIR...\n"
         "Reads Web of Science exports (plain text or tab-delimited), Scopus\n"
         "CSV exports and OpenAlex works (JSON, JSON Lines, gzip), in any\n"
         "mix, recognised by their bytes; a directory means every file in\n"
         "it. Writes one data.txt for affilnet with every duplicate removed,\n"
         "convert-log.txt (what each file gave) and institutions.tsv (the\n"
         "identifiers of the institutions named).\n"
         "\n"
         "  --out DIR          write into DIR (default: the current "
         "directory;\n"
         "                     made if missing)\n"
         "  --force            replace a data.txt or part directories in DIR\n"
         "  --part-mb N        cut a corpus larger than N MB into\n"
         "                     part-001/data.txt, ... (default " +
         std::to_string(kDefaultPartMb) +
         ")\n"
         "  --prefer LIST      of two copies keep the source named first\n"
         "                     (default: wos,scopus,openalex)\n"
         "  --jobs N           read N files at once (default: the cores)\n"
         "  --names-as-written keep institution names as the source writes\n"
         "                     them instead of the Web of Science forms\n"
         "  --help             show this help and exit\n"
         "  --version          show the version and exit\n"
         "\n"
         "Exit status: 0 when done, 1 when an input is damaged or cannot be\n"
         "read or an output cannot be written (or exists, without --force),\n"
         "2 on bad usage or an input in no known format.\n";
}

// The first piece is made a std::string because two C strings cannot be joined with +.
std::string VersionText() {
  return std::string("affilnet-convert ") + kVersion + "\n";
}

}  // namespace convert
