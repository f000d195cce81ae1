// The plain file under the real file system: the system calls on one
// descriptor, each made whole (interrupted calls go on, partial reads and
// writes are carried on) and returning 0 or the operating system's code.
// Nothing here streams, advises or runs a thread; posix_file.h builds the
// file layer's policy on these.
#ifndef AFFILNET_CORE_PLAIN_FILE_H_
#define AFFILNET_CORE_PLAIN_FILE_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace core::plain {

// Opens `path` with open(2) `flags` (O_CLOEXEC added), creating it with
// mode 0644 under O_CREAT. A directory fails with EISDIR; *st is what
// fstat told of the file opened.
[[nodiscard]] int Open(const std::string& path, int flags, int* fd,
                       struct stat* st);
// As Open, for a descriptor opened already: fstat into *st, EISDIR for a
// directory. On failure `fd` is closed.
[[nodiscard]] int Check(int fd, struct stat* st);

// Reads data[*done, end) from offset + *done, counting in *done what is
// read, until it is full or the file ends; 0 or the error of the pread
// that failed.
[[nodiscard]] int ReadAll(int fd, std::uint64_t offset,
                          std::span<std::uint8_t> data, std::size_t* done);
// Writes data[*done, end) at offset + *done, counting in *done what is
// written; 0 or the error of the pwrite that failed (a write that moves
// nothing is a full disk).
[[nodiscard]] int WriteAll(int fd, std::uint64_t offset,
                           std::span<const std::uint8_t> data,
                           std::size_t* done);

// Takes an exclusive lock on `fd` (flock) without waiting: InUseCode()
// (error_report.h) when another holds one.
[[nodiscard]] int LockExclusive(int fd);

// The file's length now.
[[nodiscard]] int Size(int fd, std::uint64_t* size);

// RLIMIT_FSIZE: a write past it fails. UINT64_MAX when there is none.
std::uint64_t SizeLimit();

}  // namespace core::plain

#endif  // AFFILNET_CORE_PLAIN_FILE_H_
