// A file of the real file system: the plain file (plain_file.h) with the
// streaming policy (file_streaming.h) carried out by a helper thread of
// the file (file_helper.h), and closes handed to the closer (closer.h).
//
// A write into blocks reserved ahead of the writer is handed to the file's
// helper thread to make (written behind): it finds its room there, so only
// a fault of the disk could fail it, and the program's thread goes on
// meanwhile. A read, a cut or a size of the file waits first for the
// writes behind that concern it, through whichever handle; a write that
// fails behind is made once more on the program's thread, and its failure
// is returned by the file's next call, Flush at the latest, which writers
// call when done. At the first full disk the room reserved for other files
// may be the room a write needs: every reservation is given back,
// reserving stops, and the write is tried again.
//
// A file kept in memory (KeepInMemory) gets no page-cache advice at all: a
// table that later steps write over in place keeps its pages, dirty, until
// the kernel writes them, once.
//
// Threads: a file and the OpenFiles of its file system are used from one
// thread, the file system's; the helper and the closer keep their own
// rules, and KeptFiles may be asked from any thread.
#ifndef AFFILNET_CORE_POSIX_FILE_H_
#define AFFILNET_CORE_POSIX_FILE_H_

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/closer.h"
#include "core/file_helper.h"
#include "core/file_streaming.h"
#include "core/file_system.h"
#include "core/mutex.h"
#include "core/plain_file.h"
#include "core/thread_annotations.h"

namespace core {

// The files kept in memory (FileSystem::KeepInMemory), by the path they
// are opened by. Owned by the run's file system and shared with the file
// systems made beside it (a step run ahead has its own), since every
// handle of a file shares its pages; asked from their threads and from
// the helpers' (for what they read ahead).
class KeptFiles {
 public:
  void Keep(const std::string& path) EXCLUDES(mutex_);
  bool Contains(const std::string& path) const EXCLUDES(mutex_);

 private:
  mutable Mutex mutex_;
  std::set<std::string> paths_ GUARDED_BY(mutex_);
};

class PosixFile;

// What the files of one file system share.
struct OpenFiles {
  OpenFiles(const PosixOptions& options, std::shared_ptr<KeptFiles> kept)
      : options(options),
        kept(std::move(kept)),
        size_limit(plain::SizeLimit()) {}

  // Declared first, so that it is gone last: every other member's
  // descriptors are handed to it before.
  Closer closer;

  const PosixOptions options;
  const std::shared_ptr<KeptFiles> kept;
  // The files open, by device and inode: a write through one of them must
  // reach what the others have read ahead.
  std::map<FileKey, std::vector<PosixFile*>> by_inode;
  // Writes and cuts made to each file this file system has opened, for
  // FileVersion; kept after the file is closed.
  std::map<FileKey, std::uint64_t> writes;
  int reading_ahead = 0;  // files whose helper reads ahead now
  // Cleared at the first failure to reserve or the first full disk.
  bool reserving = true;
  // RLIMIT_FSIZE: a write past it fails.
  const std::uint64_t size_limit;
};

class PosixFile final : public File {
 public:
  // `st` is what fstat told of `fd` when opened. `path` is the name it was
  // opened by, empty for a file without one.
  PosixFile(int fd, const struct stat& st, std::shared_ptr<OpenFiles> open,
            bool anonymous, std::string path);
  ~PosixFile() override;

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out,
             std::size_t* bytes_read) override;
  int WriteAt(std::uint64_t offset,
              std::span<const std::uint8_t> data) override;
  int Truncate(std::uint64_t size) override;
  int Flush() override { return Settle(); }
  int Size(std::uint64_t* size) override;

  // Waits for the writes behind of every handle of this file; a failure
  // stays kept for the handle's next call.
  void LandWrites() { AwaitWritesOfFile(); }

  int fd() const { return fd_; }
  bool anonymous() const { return anonymous_; }
  const std::string& path() const { return path_; }

 private:
  int WriteNow(std::uint64_t offset, std::span<const std::uint8_t> data);
  void AwaitOwnWrites(std::uint64_t begin = 0, std::uint64_t end = UINT64_MAX);
  int Settle(std::uint64_t begin = 0, std::uint64_t end = UINT64_MAX);
  void AwaitWritesOfFile(std::uint64_t begin = 0,
                         std::uint64_t end = UINT64_MAX);
  int TakeError() { return std::exchange(error_, 0); }
  bool ReadAheadOfFile() const;
  void GiveBackReserved();
  void StopReserving();
  FileHelper& Helper();
  void Advise(std::uint64_t begin, std::uint64_t end);
  void StopReadsAhead(std::uint64_t offset, std::uint64_t size);
  void FollowReader(std::uint64_t offset, std::size_t size, bool full);
  void ReadRange(std::uint64_t offset, std::size_t size);

  const int fd_;
  const bool anonymous_;  // no name: its last close frees it
  const std::string path_;
  std::shared_ptr<OpenFiles> open_;
  const FileKey key_;
  std::vector<PosixFile*>* same_file_;  // open_'s entry: this one among them
  std::uint64_t* writes_;               // open_'s count for this file
  std::unique_ptr<FileHelper> helper_;
  ReadRuns runs_;
  ReadWindows read_windows_;  // on the helper's thread while it reads ahead
  WriteWindows write_windows_;
  Reservation reservation_;
  int error_ = 0;  // a write behind failed: for the next call
};

}  // namespace core

#endif  // AFFILNET_CORE_POSIX_FILE_H_
