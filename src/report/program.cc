#include "report/program.h"

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "core/file_system.h"
#include "core/status.h"
#include "report/corpus.h"
#include "report/country_names.h"
#include "report/csv_tables.h"
#include "report/html_page.h"
#include "report/input_notice.h"
#include "report/name_merge.h"
#include "report/options.h"
#include "report/output_file.h"
#include "report/pajek_file.h"
#include "report/papers.h"
#include "report/periods.h"
#include "report/record_filter.h"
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

// Every output goes through Output, so that the files written are known
// and named in the closing line.
class Outputs {
 public:
  explicit Outputs(const std::string& dir) : dir_(dir) {}

  Status Write(const std::string& name, std::string_view bytes) {
    OutputFile file;
    RETURN_IF_ERROR(file.Create(dir_, name));
    RETURN_IF_ERROR(file.Write(bytes));
    RETURN_IF_ERROR(file.Commit());
    written_.push_back(name);
    return Status();
  }

  Status Network(const std::string& name,
                 const std::vector<std::string_view>& labels,
                 std::span<const Edge> edges, bool fractional) {
    OutputFile file;
    RETURN_IF_ERROR(file.Create(dir_, name));
    RETURN_IF_ERROR(WritePajek(labels, edges, fractional, &file));
    RETURN_IF_ERROR(file.Commit());
    written_.push_back(name);
    return Status();
  }

  // `stem` "institutions": institutions, finstitutions and pinstitutions
  // with `suffix` and ".net"; `full` false leaves out the first two.
  Status Networks(const std::string& stem, const std::string& suffix,
                  const std::vector<std::string_view>& labels,
                  std::span<const Edge> edges, bool full) {
    std::string name = stem;
    name.append(suffix).append(".net");
    if (full) {
      RETURN_IF_ERROR(Network(name, labels, edges, false));
      RETURN_IF_ERROR(
          Network(std::string("f").append(name), labels, edges, true));
    }
    return Network(std::string("p").append(name), labels, PaperEdges(edges),
                   false);
  }

  // A file whose bytes `write` hands over piece after piece.
  Status Stream(const std::string& name,
                const std::function<Status(const ByteSink&)>& write) {
    OutputFile file;
    RETURN_IF_ERROR(file.Create(dir_, name));
    RETURN_IF_ERROR(
        write([&file](std::string_view bytes) { return file.Write(bytes); }));
    RETURN_IF_ERROR(file.Commit());
    written_.push_back(name);
    return Status();
  }

  const std::vector<std::string>& written() const { return written_; }

 private:
  std::string dir_;
  std::vector<std::string> written_;
};

Status WritePeriods(const Options& options, const Corpus& corpus,
                    const ReportModel& model, Outputs* out) {
  for (const Period& period : MakePeriods(
           corpus, options.period, options.first_year, options.last_year)) {
    const std::vector<bool> keep = RecordsOf(corpus, period);
    RETURN_IF_ERROR(out->Networks(
        "institutions", period.Suffix(), model.institutions.labels,
        CountPairsOf(corpus, corpus.address_institution,
                     model.institution_numbering, keep),
        true));
    RETURN_IF_ERROR(out->Networks("country", period.Suffix(),
                                  model.countries.labels,
                                  CountPairsOf(corpus, corpus.address_country,
                                               model.country_numbering, keep),
                                  true));
  }
  return Status();
}

Status WriteOutputs(const Options& options, const Corpus& corpus,
                    const ReportModel& model, Outputs* out) {
  RETURN_IF_ERROR(MakeOutputDirectory(options.out_dir));
  RETURN_IF_ERROR(out->Networks("country", "", model.countries.labels,
                                model.countries.edges, true));
  // The run's own mtrx.net and fmtrx.net hold the institution network
  // unless runs are combined, names merged or records left out.
  const bool changed = options.run_dirs.size() > 1 ||
                       !options.thesaurus.empty() || options.first_year != 0 ||
                       options.max_institutions != 0;
  RETURN_IF_ERROR(out->Networks("institutions", "", model.institutions.labels,
                                model.institutions.edges, changed));
  if (options.period != 0) {
    RETURN_IF_ERROR(WritePeriods(options, corpus, model, out));
  }
  for (const CsvTable& table : CsvTables(corpus, model)) {
    RETURN_IF_ERROR(out->Stream(std::string(table.name), table.write));
  }
  RETURN_IF_ERROR(out->Write(
      "variants.txt", VariantsText(model.variants, model.institutions.labels)));
  return out->Write("report.html", ReportPage(model.figures));
}

Status Report(const Options& options, std::FILE* err) {
  // A thesaurus that cannot be read fails before the runs are read.
  std::vector<ThesaurusLine> thesaurus;
  if (!options.thesaurus.empty()) {
    RETURN_IF_ERROR(ReadThesaurus(options.thesaurus, &thesaurus));
  }
  Corpus corpus;
  RETURN_IF_ERROR(ReadRuns(options.run_dirs, err, &corpus));
  ModelExtras extras;
  extras.country_merges = MergeCountries(&corpus, options.uk_nations);
  // Variants of one institution's name are merged here, once the runs are
  // combined and before the vertices are numbered and the pairs counted.
  if (!thesaurus.empty()) {
    std::vector<std::string> warnings;
    const Status merged =
        MergeNames(thesaurus, options.thesaurus, &corpus, &warnings);
    for (const std::string& warning : warnings) Say(err, warning);
    RETURN_IF_ERROR(merged);
    for (const ThesaurusLine& line : thesaurus) {
      extras.replacements.insert(line.replacement);
    }
  }
  RecordFilter filter;
  filter.first_year = options.first_year;
  filter.last_year = options.last_year;
  filter.max_institutions = options.max_institutions;
  extras.filter = FilterRecords(filter, &corpus);
  ReportModel model;
  RETURN_IF_ERROR(BuildModel(corpus, static_cast<std::size_t>(options.top),
                             &model, extras));
  const Summary& summary = model.figures.summary;
  if (summary.looks_wrong) {
    Say(err, "notice: " + InputNotice(summary.records, summary.addresses));
  }
  Outputs out(options.out_dir);
  RETURN_IF_ERROR(WriteOutputs(options, corpus, model, &out));
  const std::size_t more = out.written().size() - 1;
  Say(err, "wrote " + out.written().back() + " and " + std::to_string(more) +
               (more == 1 ? " more file" : " more files") + " to " +
               options.out_dir);
  return Status();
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
