/*
 * Turns system calls on descriptors into functions that return the error code, so callers need not
 * read errno. Open passes its new descriptor to Check, which closes it on failure. ReadAll and
 * WriteAll advance the caller's *done, so a later call with the same arguments resumes there.
 */
#include "core/plain_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "core/error_report.h"

namespace core::plain {

int Open(const std::string& path, int flags, int* fd, struct stat* st) {
  *fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (*fd < 0) return errno;
  return Check(*fd, st);
}

int Check(int fd, struct stat* st) {
  const int error = ::fstat(fd, st) != 0   ? errno
                    : S_ISDIR(st->st_mode) ? EISDIR
                                           : 0;
  // The code is already saved, since close may overwrite errno; the caller's descriptor number is
  // dead afterwards.
  if (error != 0) ::close(fd);
  return error;
}

int ReadAll(int fd, std::uint64_t offset, std::span<std::uint8_t> data,
            std::size_t* done) {
  while (*done < data.size()) {
    ssize_t n = ::pread(fd, data.data() + *done, data.size() - *done,
                        static_cast<off_t>(offset + *done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // End of file is no error: with 60 of 100 bytes present, the result is 0 and *done is 60.
    if (n == 0) break;
    *done += static_cast<std::size_t>(n);
  }
  return 0;
}

int WriteAll(int fd, std::uint64_t offset, std::span<const std::uint8_t> data,
             std::size_t* done) {
  while (*done < data.size()) {
    ssize_t n = ::pwrite(fd, data.data() + *done, data.size() - *done,
                         static_cast<off_t>(offset + *done));
    if (n < 0 && errno == EINTR) continue;
    // A zero return sets no errno, and retrying it could loop forever.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    *done += static_cast<std::size_t>(n);
  }
  return 0;
}

int LockExclusive(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  return errno == EWOULDBLOCK ? InUseCode() : errno;
}

int Size(int fd, std::uint64_t* size) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  *size = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

std::uint64_t SizeLimit() {
  struct rlimit limit;
  // A failed query counts as no limit.
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
      limit.rlim_cur == RLIM_INFINITY) {
    return UINT64_MAX;
  }
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace core::plain
