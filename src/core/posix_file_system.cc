// The real file system: opens, creates and removes files, locks the
// directory, and hands out PosixFile (posix_file.h), which streams.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "core/closer.h"
#include "core/error_report.h"
#include "core/file_system.h"
#include "core/plain_file.h"
#include "core/posix_file.h"

namespace core {
namespace {

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem(std::string root, const PosixOptions& options,
                  std::shared_ptr<KeptFiles> kept)
      : root_(std::move(root)),
        open_files_(std::make_shared<OpenFiles>(options, std::move(kept))) {}
  ~PosixFileSystem() override {
    // Every file is as its close left it before the directory is let go.
    open_files_->closer.AwaitCloses();
    if (lock_fd_ >= 0) ::close(lock_fd_);
  }

  int Open(const std::string& path, OpenMode mode,
           std::unique_ptr<File>* out) override {
    const bool write = mode == OpenMode::kReadWriteExclusive;
    int fd = -1;
    struct stat st;
    if (int error =
            plain::Open(Full(path), write ? O_RDWR : O_RDONLY, &fd, &st)) {
      return error;
    }
    return Finish(fd, st, write, out, false, Full(path));
  }

  int Create(const std::string& path, std::unique_ptr<File>* out) override {
    // Take the lock before cutting, so that a file held by another run is
    // not destroyed under it.
    int fd = -1;
    struct stat st;
    if (int error = plain::Open(Full(path), O_RDWR | O_CREAT, &fd, &st)) {
      return error;
    }
    if (int error = Finish(fd, st, true, out, false, Full(path))) return error;
    return (*out)->Truncate(0);
  }

  int CreateAnonymous(std::unique_ptr<File>* out) override {
    // A name no other file has, taken away at once: the file lives on
    // through its descriptor alone.
    std::string path = Full(".affilnet-XXXXXX");
    int fd = ::mkstemp(path.data());
    if (fd < 0) return errno;
    int error = ::unlink(path.c_str()) != 0             ? errno
                : ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 ? errno
                                                        : 0;
    if (error != 0) {
      ::close(fd);
      return error;
    }
    struct stat st;
    if (int error = plain::Check(fd, &st)) return error;
    return Finish(fd, st, false, out, /*anonymous=*/true, "");
  }

  int OpenAgain(File& file, std::unique_ptr<File>* out) override {
    auto* posix = dynamic_cast<PosixFile*>(&file);
    if (posix == nullptr) return ENOTSUP;
    // The writes behind of the other file system's handle are its own.
    posix->LandWrites();
    const std::string path = "/proc/self/fd/" + std::to_string(posix->fd());
    int fd = -1;
    struct stat st;
    if (int error = plain::Open(path, O_RDONLY, &fd, &st)) return error;
    return Finish(fd, st, false, out, posix->anonymous(), posix->path());
  }

  int Remove(const std::string& path) override {
    // A handle taken first keeps the freeing of the file's blocks, the
    // slow part of a removal, for its close on the closer's thread; the
    // name goes at once either way.
    const std::string full = Full(path);
    const int fd =
        ::open(full.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (::unlink(full.c_str()) != 0) {
      const int error = errno;
      if (fd >= 0) ::close(fd);
      return error;
    }
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
      open_files_->closer.CloseSoon(fd, FileKey(st.st_dev, st.st_ino), false);
    } else if (fd >= 0) {
      ::close(fd);
    }
    return 0;
  }

  int Version(const std::string& path, FileVersion* out) override {
    struct stat st;
    if (::stat(Full(path).c_str(), &st) != 0) return errno;
    const FileKey key(st.st_dev, st.st_ino);
    // A close still to come may yet cut the file at its own length.
    open_files_->closer.AwaitFile(key);
    if (::stat(Full(path).c_str(), &st) != 0) return errno;
    // Writes behind still in hand are part of what the file holds.
    if (auto open = open_files_->by_inode.find(key);
        open != open_files_->by_inode.end() && !open->second.empty()) {
      open->second.front()->LandWrites();
      if (::stat(Full(path).c_str(), &st) != 0) return errno;
    }
    auto nanoseconds = [](const struct timespec& t) {
      return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    const auto writes = open_files_->writes.find(FileKey(st.st_dev, st.st_ino));
    *out =
        FileVersion{static_cast<std::uint64_t>(st.st_dev),
                    static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::uint64_t>(st.st_size),
                    nanoseconds(st.st_mtim),
                    nanoseconds(st.st_ctim),
                    writes == open_files_->writes.end() ? 0 : writes->second};
    return 0;
  }

  bool IsPlainFile(const std::string& path) override {
    struct stat st;
    return ::stat(Full(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  void KeepInMemory(const std::string& path) override {
    open_files_->kept->Keep(Full(path));
  }

  // The kept files, for a file system made beside this one.
  const std::shared_ptr<KeptFiles>& kept() const { return open_files_->kept; }

  int LockDirectory() override {
    if (lock_fd_ >= 0) return 0;
    // flock on a read-only descriptor of the directory: nothing is written
    // and no lock file appears among the run's files. The lock lasts until
    // the descriptor is closed, at the latest when the process ends. It is
    // as wide as the client's flock: Linux locks an NFS directory on the
    // local machine only.
    int fd = ::open(root_.empty() ? "." : root_.c_str(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    if (int error = plain::LockExclusive(fd)) {
      ::close(fd);
      return error;
    }
    lock_fd_ = fd;
    return 0;
  }

 private:
  std::string Full(const std::string& path) const {
    return root_.empty() ? path : root_ + "/" + path;
  }

  // Takes over `fd`, opened and checked (`st`), as a file of this file
  // system; closes it on failure.
  int Finish(int fd, const struct stat& st, bool exclusive,
             std::unique_ptr<File>* out, bool anonymous, std::string path) {
    // The file is taken as its last close here leaves it, and that close
    // lets go of its lock.
    open_files_->closer.AwaitFile(FileKey(st.st_dev, st.st_ino));
    if (exclusive) {
      if (int error = plain::LockExclusive(fd)) {
        ::close(fd);
        return error;
      }
    }
    *out = std::make_unique<PosixFile>(fd, st, open_files_, anonymous,
                                       std::move(path));
    return 0;
  }

  std::string root_;
  std::shared_ptr<OpenFiles> open_files_;
  int lock_fd_ = -1;  // the directory, while LockDirectory holds it
};

}  // namespace

std::unique_ptr<FileSystem> NewPosixFileSystem(const std::string& root,
                                               const PosixOptions& options) {
  return std::make_unique<PosixFileSystem>(root, options,
                                           std::make_shared<KeptFiles>());
}

std::unique_ptr<FileSystem> NewPosixFileSystemBeside(
    FileSystem& run, const std::string& root, const PosixOptions& options) {
  auto* posix = dynamic_cast<PosixFileSystem*>(&run);
  return std::make_unique<PosixFileSystem>(
      root, options,
      posix != nullptr ? posix->kept() : std::make_shared<KeptFiles>());
}

}  // namespace core
