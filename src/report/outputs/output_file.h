// The outputs of the report, written so that no reader ever sees half of
// one, nor a set of outputs made of two reports.
//
// An OutputFile writes its bytes to a temporary file in the output
// directory (".<name>.XXXXXX"), flushes it to the disk, and only then may
// it be renamed over `name`. An OutputSet holds the output directory under
// an exclusive lock (run_lock.h) for the whole report, hands out one
// OutputFile per output, and on Commit renames them all, once every one is
// written, removes the report's own outputs that this report did not
// write (an institutions.net of an earlier report with a thesaurus), and
// flushes the directory. Until Commit, the directory holds what it held
// before; a file that is never committed is removed, also when the program
// ends on SIGINT, SIGTERM or SIGHUP (InstallOutputCleanup). Temporary
// files left by a report that was killed outright are removed by the next
// report into the directory.
//
// The core file system has no rename or unique temporary names, so this is
// the one place where the report writes through POSIX directly.
#ifndef AFFILNET_REPORT_OUTPUTS_OUTPUT_FILE_H_
#define AFFILNET_REPORT_OUTPUTS_OUTPUT_FILE_H_

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/status.h"
#include "report/runs/run_lock.h"

namespace report {

// The name of every file the report can write, one a line; a name may be
// a pattern (fnmatch(3)) for a family of outputs, such as
// "institutions-[12][0-9][0-9][0-9]-[12][0-9][0-9][0-9].net". The
// outputs of this list that a report does not write are removed when it
// commits, and temporary files of these names are the report's own.
inline constexpr std::string_view kOutputNames[] = {
    "report.html",        // the page
    "country.net",        // the country networks: full, fractional and
    "fcountry.net",       // paper counts
    "pcountry.net",       //
    "pinstitutions.net",  // the institution network of paper counts
    "institutions.net",   // several runs, a thesaurus or records left
    "finstitutions.net",  // out: the full and fractional ones
    "institutions.csv",   // the tables (csv_tables.h)
    "pairs.csv",          //
    "countries.csv",      //
    "country-pairs.csv",  //
    "years.csv",          //
    "variants.txt",       // the possible variants, as a thesaurus
    // the two networks for other tools (graphml_file.h, gexf_file.h,
    // vosviewer_map_file.h, vosviewer_network_file.h)
    "institutions.graphml",
    "institutions.gexf",
    "institutions-vosviewer-map.txt",
    "institutions-vosviewer-network.txt",
    "country.graphml",
    "country.gexf",
    "country-vosviewer-map.txt",
    "country-vosviewer-network.txt",
    // --period: the networks of each period FROM-TO (periods.h)
    "institutions-[12][0-9][0-9][0-9]-[12][0-9][0-9][0-9].net",
    "finstitutions-[12][0-9][0-9][0-9]-[12][0-9][0-9][0-9].net",
    "pinstitutions-[12][0-9][0-9][0-9]-[12][0-9][0-9][0-9].net",
    "country-[12][0-9][0-9][0-9]-[12][0-9][0-9][0-9].net",
    "fcountry-[12][0-9][0-9][0-9]-[12][0-9][0-9][0-9].net",
    "pcountry-[12][0-9][0-9][0-9]-[12][0-9][0-9][0-9].net",
};

// True when `name` is one of `names` or matches one of its patterns.
bool IsOutputName(std::string_view name,
                  std::span<const std::string_view> names = kOutputNames);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file for `dir`/`name`. Fails with an Output
  // error naming the final path.
  core::Status Create(const std::string& dir, const std::string& name);
  // Buffers `bytes`; writes whole buffers of 64 KiB.
  core::Status Write(std::string_view bytes);
  // Writes what is buffered, flushes to the disk and closes. The file
  // keeps its temporary name.
  core::Status Finish();
  // Finish (unless done), then renames the file over its final name.
  core::Status Commit();

  const std::string& path() const { return path_; }

 private:
  core::Status Flush();
  core::Status Fail(const char* problem, int os_code);

  std::string path_;  // the final name
  std::string temp_;  // the temporary name; empty once renamed
  std::string buffer_;
  int fd_ = -1;
};

class OutputSet {
 public:
  // Makes `dir` when it does not exist (not its parents), takes its lock,
  // waiting as RunLock does (`waiting` is called once when the lock is
  // held by another), and removes temporary files of the report's outputs
  // that a killed report left. Where the directory cannot be locked, goes
  // on without the lock (and without that removal) and sets *warning.
  static core::Status Open(const std::string& dir,
                           std::unique_ptr<OutputSet>* out,
                           std::string* warning,
                           const std::function<void()>& waiting = {});

  // A new output `name` (one of kOutputNames), to write and Finish; it
  // lives as long as the set.
  core::Status Add(const std::string& name, OutputFile** file);
  // Renames every output over its final name, once all are finished,
  // removes the outputs of kOutputNames not added, and flushes the
  // directory to the disk.
  core::Status Commit();

  const std::string& dir() const { return dir_; }
  // True when the directory is held under the lock.
  bool locked() const { return lock_->held(); }

 private:
  OutputSet(std::string dir, std::unique_ptr<RunLock> lock)
      : dir_(std::move(dir)), lock_(std::move(lock)) {}

  std::string dir_;
  std::unique_ptr<RunLock> lock_;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<OutputFile>> files_;
};

// Creates `dir` when it does not exist (not its parents). Fails with an
// Output error when it cannot, or when `dir` is not a directory.
core::Status MakeOutputDirectory(const std::string& dir);

// Sets the handlers that remove the temporary files of every OutputFile
// alive when SIGINT, SIGTERM or SIGHUP ends the program (which then ends
// by that signal, as it would have), and ignores SIGXFSZ, so that a write
// past the file-size limit fails with EFBIG ("cannot write") instead of
// killing the program with its temporary files in place.
void InstallOutputCleanup();

}  // namespace report

#endif  // AFFILNET_REPORT_OUTPUTS_OUTPUT_FILE_H_
