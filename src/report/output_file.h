// An output of the report, written so that no reader ever sees half of it:
// the bytes go to a temporary file in the same directory (".<name>.XXXXXX"),
// which is flushed to the disk and then renamed over `name`. Until Commit,
// the final name keeps what it held before; a file that is never committed
// is removed.
//
// The core file system has no rename or unique temporary names, so this is
// the one place where the report writes through POSIX directly.
#ifndef AFFILNET_REPORT_OUTPUT_FILE_H_
#define AFFILNET_REPORT_OUTPUT_FILE_H_

#include <string>
#include <string_view>

#include "core/status.h"

namespace report {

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
  // Writes what is buffered, flushes to the disk, closes and renames.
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

// Creates `dir` when it does not exist (not its parents). Fails with an
// Output error when it cannot, or when `dir` is not a directory.
core::Status MakeOutputDirectory(const std::string& dir);

}  // namespace report

#endif  // AFFILNET_REPORT_OUTPUT_FILE_H_
