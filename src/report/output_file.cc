/*
 * Writes an output through a temporary file and puts it in place by a rename. The calls must come
 * as Create, any number of Write and one Commit, with fd_ and temp_ recording what the destructor
 * still has to clean up.
 */
#include "report/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "report/report_errors.h"

namespace report {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

OutputFile::~OutputFile() {
  // After a successful Commit fd_ is -1 and temp_ is empty, so nothing happens here.
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

core::Status OutputFile::Fail(const char* problem, int os_code) {
  return core::Status::Fail(errors::Output(path_, problem, os_code));
}

core::Status OutputFile::Create(const std::string& dir,
                                const std::string& name) {
  path_ = errors::JoinPath(dir, name);
  std::string pattern = errors::JoinPath(dir, "." + name + ".XXXXXX");
  // mkstemp writes the chosen name into its argument, so it needs a writable copy that ends in a
  // null byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = ::mkstemp(buffer.data());
  if (fd_ < 0) return Fail("cannot create", errno);
  // Set before fchmod, so that the destructor removes the file if that call fails.
  temp_ = buffer.data();
  // mkstemp makes the file private; an output is as readable as any file
  // the user creates.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // With a umask of 022 the mode becomes 0644.
  if (::fchmod(fd_, 0666 & ~mask) != 0) return Fail("cannot create", errno);
  buffer_.reserve(kBufferSize);
  return core::Status();
}

core::Status OutputFile::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) {
    // Earlier bytes go out first to keep the order.
    RETURN_IF_ERROR(Flush());
    if (bytes.size() > kBufferSize) {
      buffer_.assign(bytes);
      return Flush();
    }
  }
  buffer_.append(bytes);
  return core::Status();
}

core::Status OutputFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("cannot write", errno);
    }
    // A write of zero bytes sets no errno, and repeating it could loop forever.
    if (n == 0) return Fail("cannot write", ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return core::Status();
}

core::Status OutputFile::Commit() {
  RETURN_IF_ERROR(Flush());
  // Must precede the rename, or a crash could leave the final name with incomplete contents.
  if (::fsync(fd_) != 0) return Fail("cannot write", errno);
  const int closed = ::close(fd_);
  // Cleared even if close failed, so the destructor does not close the descriptor again.
  fd_ = -1;
  if (closed != 0) return Fail("cannot write", errno);
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    return Fail("cannot replace", errno);
  }
  temp_.clear();
  return core::Status();
}

core::Status MakeOutputDirectory(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) == 0) return core::Status();
  // Saved because stat may overwrite errno.
  const int error = errno;
  struct stat st;
  if (error == EEXIST && ::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return core::Status();
    return core::Status::Fail(errors::Output(dir, "is not a directory", 0));
  }
  return core::Status::Fail(
      errors::Output(dir, "cannot create the directory", error));
}

}  // namespace report
