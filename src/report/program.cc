/*
 * Turns the command line into an exit status. RunReport answers usage errors, help and version
 * itself and hands everything else to Report, where the first failing step returns its Status and
 * the later steps do not run. The corpus and the model live in Report: the runs fill the corpus,
 * the thesaurus changes it, the model is built from it, and the writers only read the model. Each
 * output is created, written and committed before the next is begun.
 */
#include "report/program.h"

#include <sys/stat.h>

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
  // Device and inode together identify a directory however its path is spelled, so "runs/a" and
  // "./runs/a/" count as the same one.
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
    // Declared inside the loop, so the lock is held while this run's tables are read and released
    // before the next directory is locked. At most one run is locked at a time.
    std::unique_ptr<RunLock> lock;
    std::string warning;
    RETURN_IF_ERROR(RunLock::Acquire(dir, RunLock::kWait, &lock, &warning, [&] {
      Say(err, dir + ": waiting for the affilnet run in this directory to end");
    }));
    // Acquire can succeed and still leave a warning, when the directory could not be locked; the
    // run is then read all the same.
    if (!warning.empty()) Say(err, warning);
    std::unique_ptr<core::FileSystem> fs = core::NewPosixFileSystem(dir);
    RETURN_IF_ERROR(ReadRun(*fs, dir, corpus));
  }
  return Status();
}

Status WriteNetwork(const std::string& dir, const std::string& name,
                    const CountedNetwork& network, bool fractional) {
  OutputFile file;
  // The order is fixed: create, write, commit. A failed write returns before Commit, so a network
  // written in part is not committed.
  RETURN_IF_ERROR(file.Create(dir, name));
  RETURN_IF_ERROR(WritePajek(network.labels, network.edges, fractional, &file));
  return file.Commit();
}

Status WriteOutputs(const Options& options, const ReportModel& model) {
  const std::string& dir = options.out_dir;
  RETURN_IF_ERROR(MakeOutputDirectory(dir));
  RETURN_IF_ERROR(WriteNetwork(dir, "country.net", model.countries, false));
  RETURN_IF_ERROR(WriteNetwork(dir, "fcountry.net", model.countries, true));
  // The option is tested here, not the lines read from it: a thesaurus file that yields no lines
  // still brings the institution files. One run without a thesaurus gets only the country files,
  // variants.txt and the page.
  if (options.run_dirs.size() > 1 || !options.thesaurus.empty()) {
    RETURN_IF_ERROR(
        WriteNetwork(dir, "institutions.net", model.institutions, false));
    RETURN_IF_ERROR(
        WriteNetwork(dir, "finstitutions.net", model.institutions, true));
  }
  OutputFile variants;
  RETURN_IF_ERROR(variants.Create(dir, "variants.txt"));
  RETURN_IF_ERROR(
      variants.Write(VariantsText(model.variants, model.institutions.labels)));
  RETURN_IF_ERROR(variants.Commit());
  OutputFile page;
  RETURN_IF_ERROR(page.Create(dir, "report.html"));
  RETURN_IF_ERROR(page.Write(ReportPage(model.figures)));
  return page.Commit();
}

Status Report(const Options& options, std::FILE* err) {
  // A thesaurus that cannot be read fails before the runs are read.
  std::vector<ThesaurusLine> thesaurus;
  if (!options.thesaurus.empty()) {
    RETURN_IF_ERROR(ReadThesaurus(options.thesaurus, &thesaurus));
  }
  Corpus corpus;
  RETURN_IF_ERROR(ReadRuns(options.run_dirs, err, &corpus));
  // Variants of one institution's name are merged here, once the runs are
  // combined and before the vertices are numbered and the pairs counted.
  if (!thesaurus.empty()) {
    std::vector<std::string> warnings;
    const Status merged =
        MergeNames(thesaurus, options.thesaurus, &corpus, &warnings);
    // Printed before the status is looked at, so that warnings gathered ahead of a failure still
    // reach the user, and come before the error line.
    for (const std::string& warning : warnings) Say(err, warning);
    RETURN_IF_ERROR(merged);
  }
  ReportModel model;
  RETURN_IF_ERROR(
      BuildModel(corpus, static_cast<std::size_t>(options.top), &model));
  return WriteOutputs(options, model);
}

}  // namespace

int RunReport(const std::vector<std::string>& args, std::FILE* out,
              std::FILE* err) {
  Options options;
  std::string error;
  // The directories are compared only when the options parsed, and either check leaves its message
  // in `error`. A directory named twice is thus bad usage, status 2, found before any lock is
  // taken or file written.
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
