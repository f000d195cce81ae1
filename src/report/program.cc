#include "report/program.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "core/file_system.h"
#include "core/status.h"
#include "report/base/report_errors.h"
#include "report/counting/country_names.h"
#include "report/counting/papers.h"
#include "report/counting/periods.h"
#include "report/counting/record_filter.h"
#include "report/names/name_merge.h"
#include "report/names/thesaurus.h"
#include "report/names/variants_file.h"
#include "report/options.h"
#include "report/outputs/csv_tables.h"
#include "report/outputs/gexf_file.h"
#include "report/outputs/graphml_file.h"
#include "report/outputs/network_table.h"
#include "report/outputs/output_file.h"
#include "report/outputs/pajek_file.h"
#include "report/outputs/vosviewer_map_file.h"
#include "report/outputs/vosviewer_network_file.h"
#include "report/page/html_page.h"
#include "report/page/report_model.h"
#include "report/runs/corpus.h"
#include "report/runs/input_notice.h"
#include "report/runs/run_lock.h"
#include "report/runs/run_tables.h"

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

// Every output goes through Outputs: each is written in full to its file
// of the set before any takes its final name (output_file.h), and the names
// are kept for the closing line.
class Outputs {
 public:
  explicit Outputs(OutputSet& set) : set_(set) {}

  Status Write(const std::string& name, std::string_view bytes) {
    OutputFile* file;
    RETURN_IF_ERROR(Add(name, &file));
    RETURN_IF_ERROR(file->Write(bytes));
    return file->Finish();
  }

  Status Network(const std::string& name,
                 const std::vector<std::string_view>& labels,
                 std::span<const Edge> edges, PajekCount count) {
    OutputFile* file;
    RETURN_IF_ERROR(Add(name, &file));
    RETURN_IF_ERROR(WritePajek(labels, edges, count, file));
    return file->Finish();
  }

  // `stem` "institutions": institutions, finstitutions and pinstitutions
  // with `suffix` and ".net"; `full` false leaves out the first two.
  Status Networks(const std::string& stem, const std::string& suffix,
                  const std::vector<std::string_view>& labels,
                  std::span<const Edge> edges, bool full) {
    std::string name = stem;
    name.append(suffix).append(".net");
    if (full) {
      RETURN_IF_ERROR(Network(name, labels, edges, PajekCount::kFull));
      RETURN_IF_ERROR(Network(std::string("f").append(name), labels, edges,
                              PajekCount::kFractional));
    }
    return Network(std::string("p").append(name), labels, edges,
                   PajekCount::kPapers);
  }

  // A file whose bytes `write` hands over piece after piece.
  Status Stream(const std::string& name,
                const std::function<Status(const ByteSink&)>& write) {
    OutputFile* file;
    RETURN_IF_ERROR(Add(name, &file));
    RETURN_IF_ERROR(
        write([file](std::string_view bytes) { return file->Write(bytes); }));
    return file->Finish();
  }

  // Every output takes its final name; those of an earlier report that
  // this one did not write go.
  Status Commit() { return set_.Commit(); }

  const std::vector<std::string>& written() const { return written_; }

 private:
  Status Add(const std::string& name, OutputFile** file) {
    RETURN_IF_ERROR(set_.Add(name, file));
    written_.push_back(name);
    return Status();
  }

  OutputSet& set_;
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

// `stem` "institutions": institutions.graphml, institutions.gexf,
// institutions-vosviewer-map.txt and institutions-vosviewer-network.txt.
Status WriteToolFiles(const std::string& stem, const NetworkTable& table,
                      Outputs* out) {
  RETURN_IF_ERROR(out->Stream(stem + ".graphml", [&](const ByteSink& sink) {
    return WriteGraphml(table, stem, sink);
  }));
  RETURN_IF_ERROR(out->Stream(stem + ".gexf", [&](const ByteSink& sink) {
    return WriteGexf(table, sink);
  }));
  RETURN_IF_ERROR(out->Stream(
      stem + "-vosviewer-map.txt",
      [&](const ByteSink& sink) { return WriteVosviewerMap(table, sink); }));
  return out->Stream(
      stem + "-vosviewer-network.txt",
      [&](const ByteSink& sink) { return WriteVosviewerNetwork(table, sink); });
}

Status WriteOutputs(const Options& options, const Corpus& corpus,
                    const ReportModel& model, Outputs* out) {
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
  {
    NetworkTable table;
    RETURN_IF_ERROR(InstitutionTable(model, &table));
    RETURN_IF_ERROR(WriteToolFiles("institutions", table, out));
    RETURN_IF_ERROR(CountryTable(corpus, model, &table));
    RETURN_IF_ERROR(WriteToolFiles("country", table, out));
  }
  for (const CsvTable& table : CsvTables(corpus, model)) {
    RETURN_IF_ERROR(out->Stream(std::string(table.name), table.write));
  }
  RETURN_IF_ERROR(out->Write(
      "variants.txt", VariantsText(model.variants, model.institutions.labels)));
  RETURN_IF_ERROR(out->Write("report.html", ReportPage(model.figures)));
  return out->Commit();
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
  SettleCities(&corpus);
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
  Outputs out(*outputs);
  RETURN_IF_ERROR(WriteOutputs(options, corpus, model, &out));
  const std::size_t more = out.written().size() - 1;
  Say(err, "wrote " + out.written().back() + " and " + std::to_string(more) +
               (more == 1 ? " more file" : " more files") + " to " +
               options.out_dir);
  return Status();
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
