#include "report/program.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "core/file_system.h"
#include "core/status.h"
#include "report/corpus.h"
#include "report/html_page.h"
#include "report/name_merge.h"
#include "report/options.h"
#include "report/output_file.h"
#include "report/pajek_file.h"
#include "report/report_errors.h"
#include "report/report_model.h"
#include "report/run_lock.h"
#include "report/run_tables.h"
#include "report/thesaurus.h"
#include "report/variants_file.h"

namespace report {
namespace {

using core::Status;

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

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

bool SameDirectory(const std::string& a, const std::string& b) {
  struct stat x, y;
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 &&
         x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

Status ReadRuns(const std::vector<std::string>& dirs, const OutputSet& outputs,
                std::FILE* err, Corpus* corpus) {
  for (const std::string& dir : dirs) {
    // The output directory's exclusive lock keeps runs out of it as the
    // shared one would, and this process's own shared lock on it would
    // wait for that lock.
    std::unique_ptr<RunLock> lock;
    if (!outputs.locked() || !SameDirectory(dir, outputs.dir())) {
      std::string warning;
      RETURN_IF_ERROR(
          RunLock::Acquire(dir, RunLock::kWait, &lock, &warning, [&] {
            Say(err,
                dir +
                    ": waiting for the affilnet run in this directory to end");
          }));
      if (!warning.empty()) Say(err, warning);
    }
    std::unique_ptr<core::FileSystem> fs = core::NewPosixFileSystem(dir);
    RETURN_IF_ERROR(ReadRun(*fs, dir, corpus));
  }
  return Status();
}

Status WriteNetwork(OutputSet& outputs, const std::string& name,
                    const CountedNetwork& network, bool fractional) {
  OutputFile* file;
  RETURN_IF_ERROR(outputs.Add(name, &file));
  RETURN_IF_ERROR(WritePajek(network.labels, network.edges, fractional, file));
  return file->Finish();
}

Status WriteText(OutputSet& outputs, const std::string& name,
                 const std::string& text) {
  OutputFile* file;
  RETURN_IF_ERROR(outputs.Add(name, &file));
  RETURN_IF_ERROR(file->Write(text));
  return file->Finish();
}

// Every output is written before any takes its final name (output_file.h).
Status WriteOutputs(const Options& options, const ReportModel& model,
                    OutputSet& outputs) {
  RETURN_IF_ERROR(WriteNetwork(outputs, "country.net", model.countries, false));
  RETURN_IF_ERROR(WriteNetwork(outputs, "fcountry.net", model.countries, true));
  if (options.run_dirs.size() > 1 || !options.thesaurus.empty()) {
    RETURN_IF_ERROR(
        WriteNetwork(outputs, "institutions.net", model.institutions, false));
    RETURN_IF_ERROR(
        WriteNetwork(outputs, "finstitutions.net", model.institutions, true));
  }
  RETURN_IF_ERROR(
      WriteText(outputs, "variants.txt",
                VariantsText(model.variants, model.institutions.labels)));
  RETURN_IF_ERROR(WriteText(outputs, "report.html", ReportPage(model.figures)));
  return outputs.Commit();
}

Status Report(const Options& options, std::FILE* err) {
  // A thesaurus that cannot be read fails before the runs are read.
  std::vector<ThesaurusLine> thesaurus;
  if (!options.thesaurus.empty()) {
    RETURN_IF_ERROR(ReadThesaurus(options.thesaurus, &thesaurus));
  }
  // The output directory is held from before the runs are read until its
  // outputs are in place.
  std::unique_ptr<OutputSet> outputs;
  std::string warning;
  RETURN_IF_ERROR(OutputSet::Open(options.out_dir, &outputs, &warning, [&] {
    Say(err, options.out_dir +
                 ": waiting for the report or affilnet run in this directory "
                 "to end");
  }));
  if (!warning.empty()) Say(err, warning);
  Corpus corpus;
  RETURN_IF_ERROR(ReadRuns(options.run_dirs, *outputs, err, &corpus));
  // Variants of one institution's name are merged here, once the runs are
  // combined and before the vertices are numbered and the pairs counted.
  if (!thesaurus.empty()) {
    std::vector<std::string> warnings;
    const Status merged =
        MergeNames(thesaurus, options.thesaurus, &corpus, &warnings);
    for (const std::string& warning : warnings) Say(err, warning);
    RETURN_IF_ERROR(merged);
  }
  ReportModel model;
  RETURN_IF_ERROR(
      BuildModel(corpus, static_cast<std::size_t>(options.top), &model));
  return WriteOutputs(options, model, *outputs);
}

// Help and version: a failed write (a full disk, a closed pipe) is not
// success.
int Print(const std::string& text, std::FILE* out, std::FILE* err) {
  errno = 0;
  if (std::fputs(text.c_str(), out) < 0 || std::fflush(out) != 0 ||
      std::ferror(out)) {
    const int error = errno;
    Say(err, std::string("cannot write to standard output") +
                 (error != 0 ? std::string(" (") + std::strerror(error) + ")"
                             : std::string()));
    return kFailed;
  }
  return kDone;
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
    return Print(UsageText(), out, err);
  }
  if (options.action == Options::Action::kVersion) {
    return Print(VersionText(), out, err);
  }
  Status status = Report(options, err);
  if (!status.ok()) {
    Say(err, errors::Describe(status.error()));
    return kFailed;
  }
  return kDone;
}

}  // namespace report
