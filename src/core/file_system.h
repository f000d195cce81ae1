// All access to files goes through this interface: the POSIX version for
// the real run, an in-memory version for unit tests and fuzzers, and a
// fault-injecting wrapper that makes a chosen operation fail.
//
// Functions return 0 or the operating-system error code (an errno value).
// Paths are used as given, relative to the file system's root.
#ifndef AFFILNET_CORE_FILE_SYSTEM_H_
#define AFFILNET_CORE_FILE_SYSTEM_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace core {

class File {
 public:
  virtual ~File() = default;
  // Reads up to out.size() bytes at `offset`; *bytes_read is less than
  // out.size() only at the end of the file.
  [[nodiscard]] virtual int ReadAt(std::uint64_t offset,
                                   std::span<std::uint8_t> out,
                                   std::size_t* bytes_read) = 0;
  // Writes all of `data` at `offset`, extending the file as needed. A short
  // write is an error (ENOSPC when the system gave no code).
  [[nodiscard]] virtual int WriteAt(std::uint64_t offset,
                                    std::span<const std::uint8_t> data) = 0;
  [[nodiscard]] virtual int Truncate(std::uint64_t size) = 0;
  [[nodiscard]] virtual int Size(std::uint64_t* size) = 0;
  // A file may take a write over and finish it behind the caller's back
  // (reads, sizes and cuts see it at once all the same). Flush waits until
  // every write so far has reached the file system, not necessarily the
  // disk, and returns 0, or the error of such a write that failed and that
  // no call has returned yet. Writers call it when done with a file.
  [[nodiscard]] virtual int Flush() { return 0; }
};

// What a file holds as it stands, as far as a file system can tell: every
// write or cut through this file system gives another version, and so
// does a change by another program, through the size and the times the
// system keeps (to the tick of its clock). Two equal versions of one path
// mean the same bytes.
struct FileVersion {
  std::uint64_t device = 0;  // which file
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // as the system keeps the times
  std::int64_t changed_ns = 0;
  std::uint64_t writes = 0;  // this program's writes and cuts of the file
  bool operator==(const FileVersion&) const = default;
};

enum class OpenMode {
  kReadShared,  // read only; other programs may read and write meanwhile
  kReadWriteExclusive,  // read and write; held against other programs
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file. A file held by another program fails with
  // InUseCode() (error_report.h).
  [[nodiscard]] virtual int Open(const std::string& path, OpenMode mode,
                                 std::unique_ptr<File>* out) = 0;
  // Creates the file, or cuts an existing one to zero length, for exclusive
  // read and write use.
  [[nodiscard]] virtual int Create(const std::string& path,
                                   std::unique_ptr<File>* out) = 0;
  // Creates a file for reading and writing that has no name: nothing
  // appears in the directory, and it is gone when closed, however the
  // program ends. ENOTSUP where the file system has none.
  [[nodiscard]] virtual int CreateAnonymous(std::unique_ptr<File>* out) {
    (void)out;
    return ENOTSUP;
  }
  // The version of the file named `path`, every write to it made.
  // ENOTSUP where the file system keeps none.
  [[nodiscard]] virtual int Version(const std::string& path, FileVersion* out) {
    (void)path;
    (void)out;
    return ENOTSUP;
  }
  // Opens another handle, for reading only, of `file`, a file of another
  // file system of the same kind (one without a name too), so that another
  // thread may read it through this file system. ENOTSUP where there is
  // no such thing.
  [[nodiscard]] virtual int OpenAgain(File& file, std::unique_ptr<File>* out) {
    (void)file;
    (void)out;
    return ENOTSUP;
  }
  // Asks that the file named `path` keep its pages in memory from now on,
  // through this file system and those that share its kept files (see
  // NewPosixFileSystemBeside),
  // instead of streaming them to the disk and dropping them behind its
  // readers and writers: for a file that later steps write over in place,
  // so that each of its pages reaches the disk once, when the system
  // writes it, and not once for every pass. Advice only: what a file holds
  // does not depend on it.
  virtual void KeepInMemory(const std::string& path) { (void)path; }
  // Deletes the file named literally.
  [[nodiscard]] virtual int Remove(const std::string& path) = 0;
  // True when a plain file (not a directory) of that name exists.
  virtual bool IsPlainFile(const std::string& path) = 0;
  // Locks the directory itself (the root) for exclusive use for as long as
  // this file system lives, so that no other program that locks it, for
  // writing or for reading, works in it meanwhile. No file is created. A
  // second call while the lock is held returns 0. Returns InUseCode() when
  // another program holds a lock on the directory, or another code when
  // the directory cannot be locked at all (a file system without such
  // locks); then nothing is held.
  [[nodiscard]] virtual int LockDirectory() = 0;
};

// How the real file system streams its files: what each file holds in
// hand, and the thresholds of its streaming policy (posix_file.h tells
// what each one does). The defaults are the run's.
struct PosixOptions {
  // Bytes of writes each file holds in hand behind the writer, at most.
  std::size_t write_behind = 8 << 20;
  // The page-cache window: a file streamed front to back starts the
  // write-out of each completed window and drops the one before.
  std::uint64_t window = 32 << 20;
  // A write that leaves a gap up to this size still goes on from the front.
  std::uint64_t max_gap = 1 << 20;
  // Read-ahead starts once this much has been read front to back.
  std::uint64_t read_ahead_after = 1 << 20;
  // Blocks are reserved `reserve` at a time once `reserve_after` bytes have
  // been written front to back.
  std::uint64_t reserve_after = 1 << 20;
  std::uint64_t reserve = 16 << 20;
  // Read-ahead reads `chunks` chunks of `chunk_size` bytes ahead of the
  // reader, for at most `max_reading_ahead` files of a file system at once.
  std::size_t chunk_size = 256 * 1024;
  std::size_t chunks = 6;
  int max_reading_ahead = 4;
};

// The real file system. With a non-empty `root`, every path is taken
// relative to that directory instead of the current one. It owns the set
// of files kept in memory (KeepInMemory) of the run that made it.
std::unique_ptr<FileSystem> NewPosixFileSystem(
    const std::string& root = "", const PosixOptions& options = {});
// Another real file system, with open files, closes and writes in hand of
// its own, that shares the files kept in memory with `run` (made by
// NewPosixFileSystem or by this function): a file kept through either is
// kept through both, since every handle of a file shares its pages. For a
// step that runs beside the run's own. Where `run` is of another kind,
// the new file system keeps its own set.
std::unique_ptr<FileSystem> NewPosixFileSystemBeside(
    FileSystem& run, const std::string& root = "",
    const PosixOptions& options = {});

// Files held in memory; nothing touches the disk.
std::unique_ptr<FileSystem> NewMemoryFileSystem();

}  // namespace core

#endif  // AFFILNET_CORE_FILE_SYSTEM_H_
