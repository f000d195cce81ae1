#include "report/program.h"

#include <sys/stat.h>

#include <memory>
#include <utility>

#include "core/file_system.h"
#include "core/status.h"
#include "report/corpus.h"
#include "report/figures.h"
#include "report/graph_measures.h"
#include "report/html_page.h"
#include "report/networks.h"
#include "report/options.h"
#include "report/output_file.h"
#include "report/pajek_file.h"
#include "report/report_errors.h"
#include "report/run_lock.h"
#include "report/run_tables.h"

namespace report {
namespace {

using core::Status;

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// The width of the vocabulary's name field: addresses find their vertex by
// the first 50 bytes of their institution's name.
constexpr std::size_t kInstitutionKeyWidth = 50;

struct Networks {
  Numbering institution_numbering;
  Numbering country_numbering;
  CountedNetwork institutions;
  CountedNetwork countries;
};

void Say(std::FILE* stream, const std::string& line) {
  std::fprintf(stream, "%s: %s\n", kProgramName, line.c_str());
}

// A run directory named twice would count its records twice.
bool SameDirectoryTwice(const std::vector<std::string>& dirs,
                        std::string* error) {
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (const std::string& dir : dirs) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) continue;  // reported when read
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i] == std::make_pair(st.st_dev, st.st_ino)) {
        *error = "run directory '" + dir + "' is the same as '" + dirs[i] + "'";
        return true;
      }
    }
    seen.emplace_back(st.st_dev, st.st_ino);
  }
  return false;
}

Status ReadRuns(const std::vector<std::string>& dirs, std::FILE* err,
                Corpus* corpus) {
  for (const std::string& dir : dirs) {
    std::unique_ptr<RunLock> lock;
    std::string warning;
    RETURN_IF_ERROR(RunLock::Acquire(dir, RunLock::kWait, &lock, &warning, [&] {
      Say(err, dir + ": waiting for the affilnet run in this directory to end");
    }));
    if (!warning.empty()) Say(err, warning);
    std::unique_ptr<core::FileSystem> fs = core::NewPosixFileSystem(dir);
    RETURN_IF_ERROR(ReadRun(*fs, dir, corpus));
  }
  return Status();
}

CountedNetwork Count(const Corpus& corpus, const NameTable& names,
                     const std::vector<std::uint32_t>& address_names,
                     const Numbering& numbering, std::size_t key_width) {
  CountedNetwork network;
  for (std::uint32_t id : numbering.name_of_vertex) {
    network.names.push_back(names.name(id));
  }
  for (const std::string& name : network.names) {
    network.labels.push_back(NameKey(name, key_width));
  }
  network.edges = CountPairs(corpus, address_names, numbering);
  return network;
}

void CountNetworks(const Corpus& corpus, Networks* n) {
  n->institution_numbering =
      NumberNames(corpus.institutions, kInstitutionKeyWidth);
  n->country_numbering = NumberNames(corpus.countries, 0);
  n->institutions =
      Count(corpus, corpus.institutions, corpus.address_institution,
            n->institution_numbering, kInstitutionKeyWidth);
  n->countries = Count(corpus, corpus.countries, corpus.address_country,
                       n->country_numbering, 0);
}

Status WriteNetwork(const std::string& dir, const std::string& name,
                    const CountedNetwork& network, bool fractional) {
  OutputFile file;
  RETURN_IF_ERROR(file.Create(dir, name));
  RETURN_IF_ERROR(WritePajek(network.labels, network.edges, fractional, &file));
  return file.Commit();
}

Status WriteOutputs(const Options& options, const Networks& networks,
                    const Figures& figures) {
  const std::string& dir = options.out_dir;
  RETURN_IF_ERROR(MakeOutputDirectory(dir));
  RETURN_IF_ERROR(WriteNetwork(dir, "country.net", networks.countries, false));
  RETURN_IF_ERROR(WriteNetwork(dir, "fcountry.net", networks.countries, true));
  if (options.run_dirs.size() > 1) {
    RETURN_IF_ERROR(
        WriteNetwork(dir, "institutions.net", networks.institutions, false));
    RETURN_IF_ERROR(
        WriteNetwork(dir, "finstitutions.net", networks.institutions, true));
  }
  OutputFile page;
  RETURN_IF_ERROR(page.Create(dir, "report.html"));
  RETURN_IF_ERROR(page.Write(ReportPage(figures)));
  return page.Commit();
}

Status Report(const Options& options, std::FILE* err) {
  Corpus corpus;
  RETURN_IF_ERROR(ReadRuns(options.run_dirs, err, &corpus));
  Networks networks;
  CountNetworks(corpus, &networks);
  VertexMeasures measures;
  RETURN_IF_ERROR(MeasureNetwork(networks.institutions.names.size(),
                                 networks.institutions.edges, &measures));
  FigureInput input;
  input.corpus = &corpus;
  input.institutions = &networks.institutions;
  input.institution_numbering = &networks.institution_numbering;
  input.measures = &measures;
  input.countries = &networks.countries;
  input.country_numbering = &networks.country_numbering;
  input.map_size = static_cast<std::size_t>(options.top);
  Figures figures;
  RETURN_IF_ERROR(ComputeFigures(input, &figures));
  return WriteOutputs(options, networks, figures);
}

}  // namespace

int RunReport(const std::vector<std::string>& args, std::FILE* out,
              std::FILE* err) {
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error) ||
      SameDirectoryTwice(options.run_dirs, &error)) {
    Say(err, error);
    std::fprintf(err, "Try '%s --help' for more information.\n", kProgramName);
    return kBadUsage;
  }
  if (options.action == Options::Action::kHelp) {
    std::fputs(UsageText().c_str(), out);
    return kDone;
  }
  if (options.action == Options::Action::kVersion) {
    std::fputs(VersionText().c_str(), out);
    return kDone;
  }
  Status status = Report(options, err);
  if (!status.ok()) {
    Say(err, errors::Describe(status.error()));
    return kFailed;
  }
  return kDone;
}

}  // namespace report
