#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/error_report.h"
#include "core/file_helper.h"
#include "core/file_system.h"
#include "core/helper_thread.h"

namespace core {
namespace {

// A run writes many times the machine's memory in files it mostly does not
// read back soon. Left alone, the kernel keeps every written page cached
// until memory runs short, so each new page comes from memory the run has
// not touched before, which costs several times the copy itself (on
// virtual machines that hand free memory back to the host, most of all).
// So a file written front to back is handed to the disk window by window:
// each completed window starts its write-out, and the window before it,
// written out by then, leaves the cache. The run's cache footprint stays
// a few windows per file, its freed pages are reused at once, and a later
// read of such a file comes from the disk at sequential speed.
//
// A file read front to back for more than a little while is read ahead,
// and the advice is given, by a helper thread of the file (file_helper.h),
// so that streaming a file costs the program's own thread little more than
// the copies between its buffers and the kernel's.
//
// A file written front to back for more than a little while also has its
// blocks reserved a stretch ahead of the writes (fallocate, the size kept):
// a write into a new page then finds its blocks allocated, where otherwise
// the file system reserves and maps them page by page inside the write,
// a fifth of its cost. What is reserved past the end of a file is given
// back when the file is closed or cut. Reserving never makes a write fail
// that would succeed without it: at the first full disk every reservation
// is given back, reserving stops, and the write is tried again.
//
// A write into blocks so reserved is handed to the file's helper thread
// to make (written behind): it finds its room there, so only a fault of
// the disk could fail it, and the program's thread goes on meanwhile. A
// read, a cut or a size of the file waits first for the writes behind
// that concern it, through whichever handle; a write that fails behind is
// made once more on the program's thread, and its failure is returned by
// the file's next call, Flush at the latest, which writers call when done.
//
// A file kept in memory (KeepInMemory) gets no page-cache advice at all: a
// table that later steps write over in place keeps its pages, dirty, until
// the kernel writes them, once.
class PosixFile;

std::uint64_t SizeLimit() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
      limit.rlim_cur == RLIM_INFINITY) {
    return UINT64_MAX;
  }
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

// The files kept in memory (FileSystem::KeepInMemory), by the path they
// are opened by: for the whole program, since every handle of a file,
// through whichever file system, shares its pages.
struct KeptFiles {
  std::mutex mutex;
  std::set<std::string> paths;
};

KeptFiles& Kept() {
  static KeptFiles kept;
  return kept;
}

bool IsKept(const std::string& path) {
  KeptFiles& kept = Kept();
  if (path.empty()) return false;
  std::lock_guard<std::mutex> lock(kept.mutex);
  return kept.paths.contains(path);
}

// A file by device and inode.
using FileKey = std::pair<dev_t, ino_t>;

// Closes descriptors on a helper thread, in turn. The last close of a file
// without a name (an anonymous file, or one removed while this held it)
// frees its blocks, and so does giving back what a file reserved past its
// end; for a large file either means waiting for the disk, which the
// program need not do with it. Until a file's descriptor is closed, the
// file stays as its close leaves it to anyone who opens it meanwhile
// (AwaitFile), and its lock stays held against other programs.
class Closer {
 public:
  // Waits for the descriptors handed over.
  ~Closer() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_one();
    thread_.join();
  }

  // Closes `fd`, of the file `key`, on the helper, first cutting the file
  // at its own length when `give_back`; or does so here when no thread can
  // be had.
  void CloseSoon(int fd, FileKey key, bool give_back) {
    if (!thread_.joinable() &&
        !StartHelperThread([this] { Run(); }, &thread_)) {
      Close(fd, give_back);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(Job{fd, key, give_back});
      ++pending_[key];
    }
    work_.notify_one();
  }

  // Waits until every descriptor handed over is closed, so that the room
  // their files held is free; false when there were none.
  bool AwaitCloses() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (pending_.empty()) return false;
    done_.wait(lock, [this] { return pending_.empty(); });
    return true;
  }
  // Waits until the descriptors of the file `key` handed over are closed.
  void AwaitFile(FileKey key) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return !pending_.contains(key); });
  }

 private:
  struct Job {
    int fd;
    FileKey key;
    bool give_back;
  };

  // Cutting a file at its own length frees what it reserved past its end
  // and changes nothing it holds; should either call fail, the blocks stay
  // with the file until it is next cut or removed.
  static void Close(int fd, bool give_back) {
    struct stat st;
    if (give_back && ::fstat(fd, &st) == 0) (void)::ftruncate(fd, st.st_size);
    ::close(fd);
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and nothing left
      const Job job = jobs_.front();
      jobs_.pop_front();
      lock.unlock();
      Close(job.fd, job.give_back);
      lock.lock();
      if (--pending_[job.key] == 0) pending_.erase(job.key);
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;  // a job handed over, or stopping
  std::condition_variable done_;  // a descriptor closed
  std::deque<Job> jobs_;
  std::map<FileKey, int> pending_;  // jobs handed over and not done, by file
  bool stopping_ = false;
  std::thread thread_;
};

// What the files of one file system share. Like the files, used from one
// thread.
struct OpenFiles {
  // Declared first, so that it is gone last: every other member's
  // descriptors are handed to it before.
  Closer closer;

  // The files open, by device and inode: a write through one of them must
  // reach what the others have read ahead.
  std::map<FileKey, std::vector<PosixFile*>> by_inode;
  // Writes and cuts made to each file this file system has opened, for
  // FileVersion; kept after the file is closed.
  std::map<FileKey, std::uint64_t> writes;
  int reading_ahead = 0;  // files whose helper reads ahead now
  // Cleared at the first failure to reserve or the first full disk.
  bool reserving = true;
  // Bytes each file holds in hand for its writes behind, at most.
  std::size_t write_behind = FileHelper::kWriteBehind;
  // RLIMIT_FSIZE: a write past it fails.
  std::uint64_t size_limit = SizeLimit();
};

class PosixFile final : public File {
 public:
  // `size` is the file's length when opened: writing on from there is
  // writing front to back too. `path` is the name it was opened by, empty
  // for a file without one.
  PosixFile(int fd, const struct stat& st, std::shared_ptr<OpenFiles> open,
            bool anonymous, std::string path)
      : fd_(fd),
        anonymous_(anonymous),
        path_(std::move(path)),
        open_(std::move(open)),
        key_(st.st_dev, st.st_ino),
        same_file_(&open_->by_inode[key_]),
        writes_(&open_->writes[key_]),
        front_(static_cast<std::uint64_t>(st.st_size)),
        started_(front_ / kWindow * kWindow),
        dropped_(started_) {
    same_file_->push_back(this);
  }
  ~PosixFile() override {
    AwaitOwnWrites();
    helper_.reset();  // its thread works on fd_ until it is gone
    if (anonymous_) {
      open_->closer.CloseSoon(fd_, key_, false);  // frees every block
    } else if (reserved_ != 0 && same_file_->size() == 1) {
      // The blocks reserved past the end are given back on the closer's
      // thread; no other handle here could write past the end meanwhile.
      open_->closer.CloseSoon(fd_, key_, true);
    } else {
      GiveBackReserved();
      ::close(fd_);
    }
    std::erase(*same_file_, this);
    if (same_file_->empty()) open_->by_inode.erase(key_);
  }

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out,
             std::size_t* bytes_read) override {
    // The writes behind that reach into the bytes wanted land first; those
    // past them only when the read comes short, since they may lengthen
    // the file.
    if (int error = Settle(offset, offset + out.size())) {
      *bytes_read = 0;
      return error;
    }
    bool settled = false;
    std::size_t done = 0;
    if (helper_ != nullptr && helper_->reading_ahead()) {
      if (helper_->position() == offset) {
        done = helper_->Take(out);
        read_beside_ = 0;
      } else if (!helper_->Holds(offset, out.size()) &&
                 read_beside_ < kReadAheadAfter) {
        // A read beside the run read ahead (a second walk of the file, or
        // a look one record past each key of an index) is made here and
        // leaves the read-ahead running, until the reader seems to have
        // left the run.
        read_beside_ += out.size();
      } else {
        helper_->StopReadAhead();
      }
    }
    const std::size_t served = done;
    while (done < out.size()) {
      ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                          static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        *bytes_read = done;
        return errno;
      }
      if (n == 0) {
        if (settled) break;
        settled = true;
        if (int error = Settle()) {
          *bytes_read = done;
          return error;
        }
        continue;
      }
      done += static_cast<std::size_t>(n);
    }
    *bytes_read = done;
    // Bytes the helper read are followed on its thread, and while it reads
    // ahead it follows them alone.
    if (done > served && (helper_ == nullptr || !helper_->reading_ahead())) {
      ReadRange(offset + served, done - served);
    }
    FollowReader(offset, done, done == out.size());
    return 0;
  }

  int WriteAt(std::uint64_t offset,
              std::span<const std::uint8_t> data) override {
    if (error_ != 0) return TakeError();
    ++*writes_;
    StopReadsAhead(offset, data.size());
    Reserve(offset, data.size());
    if (InReserved(offset, data.size()) && !ReadAheadOfFile() &&
        Helper().WriteBehind(offset, data)) {
      WroteRange(offset, data.size());
      return 0;
    }
    // The writes behind that it overlaps land first, in turn.
    if (int error = Settle(offset, offset + data.size())) return error;
    if (int error = WriteNow(offset, data)) return error;
    WroteRange(offset, data.size());
    return 0;
  }

  int Truncate(std::uint64_t size) override {
    if (int error = Settle()) return error;
    ++*writes_;
    StopReadsAhead(size, UINT64_MAX - size);
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return errno;
    reserved_ = std::min(reserved_, size);  // the cut gave back the rest
    // Writing on from the new end is writing front to back again.
    front_ = std::min(front_, size);
    started_ = std::min(started_, size / kWindow * kWindow);
    dropped_ = std::min(dropped_, started_);
    return 0;
  }

  int Flush() override { return Settle(); }

  int Size(std::uint64_t* size) override {
    if (int error = Settle()) return error;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errno;
    *size = static_cast<std::uint64_t>(st.st_size);
    return 0;
  }

  // Waits for the writes behind of every handle of this file; a failure
  // stays kept for the handle's next call.
  void LandWrites() { AwaitWritesOfFile(); }

  int fd() const { return fd_; }
  bool anonymous() const { return anonymous_; }
  const std::string& path() const { return path_; }

 private:
  static constexpr std::uint64_t kWindow = 32 << 20;
  static constexpr std::uint64_t kMaxGap = 1 << 20;
  // Read-ahead starts once this much has been read front to back, so that
  // small files and reads here and there never start a thread.
  static constexpr std::uint64_t kReadAheadAfter = 1 << 20;
  // Blocks are reserved kReserve at a time once this much has been written
  // front to back, so that small files never reserve.
  static constexpr std::uint64_t kReserveAfter = 1 << 20;
  static constexpr std::uint64_t kReserve = 16 << 20;

  // A write at `offset` goes on from the front, small gaps allowed (a memo
  // file leaves the unused end of a block unwritten).
  bool CarriesFrontOn(std::uint64_t offset) const {
    return offset <= front_ + kMaxGap;
  }

  // Before a write of [offset, offset + size) that carries the front on:
  // reserves the blocks from there on when the write goes past what is
  // reserved already.
  void Reserve(std::uint64_t offset, std::size_t size) {
    const std::uint64_t end = offset + size;
    if (end <= reserved_ || !open_->reserving || front_ < kReserveAfter ||
        !CarriesFrontOn(offset)) {
      return;
    }
    const std::uint64_t from = std::max(reserved_, offset);
    const std::uint64_t length = std::max(kReserve, end - from);
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                    static_cast<off_t>(length)) != 0) {
      // No reservations on this file system, or no room for them: the
      // writes find their blocks themselves, as without.
      StopReserving();
      return;
    }
    // What is reserved runs on from reserved_from_ without a gap.
    if (from != reserved_ || reserved_ == 0) reserved_from_ = from;
    reserved_ = from + length;
  }

  // [offset, offset + size) lies in blocks this file reserved, below the
  // size limit: a write there finds its room, so a failure to write it is
  // a fault of the disk.
  bool InReserved(std::uint64_t offset, std::size_t size) const {
    return reserved_ != 0 && offset >= reserved_from_ &&
           offset + size <= reserved_ && offset + size <= open_->size_limit;
  }

  // Writes `data` at `offset` on this thread. At the first full disk the
  // room reserved for other files may be the room this write needs: it is
  // given back, and the write tried once more.
  int WriteNow(std::uint64_t offset, std::span<const std::uint8_t> data) {
    std::size_t done = 0;
    for (;;) {
      const int error = WriteAll(fd_, offset, data, &done);
      if (error != ENOSPC && error != EDQUOT) return error;
      // Files removed or let go are still giving their blocks back on the
      // closer's thread: the write waits for that room first.
      if (open_->closer.AwaitCloses()) continue;
      if (!open_->reserving) return error;
      StopReserving();
    }
  }

  // Waits for this file's writes behind; those the helper could not write
  // are written here, and the first failure is kept for the file's next
  // call.
  void AwaitOwnWrites(std::uint64_t begin = 0, std::uint64_t end = UINT64_MAX) {
    if (helper_ == nullptr) return;
    // Taken out first: a full disk met here gives back every file's
    // reservation, this one's too, which waits for its writes once more.
    std::vector<FileHelper::Write> held;
    helper_->AwaitWrites(begin, end, &held);
    for (const FileHelper::Write& write : held) {
      int error = WriteNow(write.offset, write.bytes);
      if (error_ == 0) error_ = error;
    }
  }

  // Waits for the writes behind of every handle of this file that reach
  // into [begin, end), so that a read, a cut or a size sees them; returns
  // this handle's kept failure.
  int Settle(std::uint64_t begin = 0, std::uint64_t end = UINT64_MAX) {
    AwaitWritesOfFile(begin, end);
    return TakeError();
  }
  void AwaitWritesOfFile(std::uint64_t begin = 0,
                         std::uint64_t end = UINT64_MAX) {
    for (PosixFile* file : *same_file_) file->AwaitOwnWrites(begin, end);
  }

  int TakeError() { return std::exchange(error_, 0); }

  // A handle of this file reads ahead. Its helper may read on past where
  // it stands into bytes a write behind has yet to reach, on another
  // thread or between this one's writes: while it runs, writes are made
  // at once. (Read-ahead starts only once the writes behind have landed.)
  bool ReadAheadOfFile() const {
    return std::any_of(
        same_file_->begin(), same_file_->end(), [](const PosixFile* file) {
          return file->helper_ != nullptr && file->helper_->reading_ahead();
        });
  }

  // Gives back the blocks reserved past the end of the file: cutting a
  // file at its own length frees them and changes nothing it holds.
  void GiveBackReserved() {
    if (reserved_ == 0) return;
    AwaitOwnWrites();  // they may end past the end the file has now
    struct stat st;
    // Should either call fail, the blocks stay with the file until it is
    // next cut or removed; what the file holds is the same either way.
    if (::fstat(fd_, &st) == 0 &&
        reserved_ > static_cast<std::uint64_t>(st.st_size)) {
      (void)::ftruncate(fd_, st.st_size);
    }
    reserved_ = 0;
  }

  // Gives back what every open file has reserved, and reserves no more.
  void StopReserving() {
    open_->reserving = false;
    for (auto& [key, files] : open_->by_inode) {
      for (PosixFile* file : files) file->GiveBackReserved();
    }
  }

  FileHelper& Helper() {
    if (helper_ == nullptr) {
      helper_ = std::make_unique<FileHelper>(
          fd_, [this](std::uint64_t at, std::size_t n) { ReadRange(at, n); },
          &open_->reading_ahead, open_->write_behind);
    }
    return *helper_;
  }

  // Advice only: the kernel may ignore it and nothing depends on it. A file
  // kept in memory gets none; it is asked at each window, since a file may
  // be kept after it was opened. (Called on the helper's thread too, for
  // what it reads ahead.)
  void Advise(std::uint64_t begin, std::uint64_t end) {
    if (IsKept(path_)) return;
    Helper().AdviseDontNeed(begin, end);
  }

  // Follows the front of a file written on from its start or from where it
  // ended when opened; writes elsewhere (a header, a page in the middle)
  // leave the front alone.
  void WroteRange(std::uint64_t offset, std::size_t size) {
    if (!CarriesFrontOn(offset)) return;
    front_ = std::max(front_, offset + size);
    const std::uint64_t complete = front_ / kWindow * kWindow;
    if (complete <= started_) return;
    // For dirty pages the advice starts their write-out and keeps them;
    // for clean ones, written out since the last call, it drops them.
    Advise(started_, complete);
    started_ = complete;
    const std::uint64_t drop_end =
        complete >= 2 * kWindow ? complete - 2 * kWindow : 0;
    Advise(dropped_ >= kWindow ? dropped_ - kWindow : 0, drop_end);
    dropped_ = std::max(dropped_, drop_end);
  }

  // The bytes [offset, offset + size) are about to change: no handle of
  // this file may serve them from what it has read ahead.
  void StopReadsAhead(std::uint64_t offset, std::uint64_t size) {
    for (PosixFile* file : *same_file_) {
      if (file->helper_ != nullptr) {
        file->helper_->StopReadAheadIfOverlapping(offset, size);
      }
    }
  }

  // Follows the reader's own reads and starts read-ahead once they have
  // gone front to back for a while. A short read (the end of the file)
  // starts nothing: there is nothing more to read ahead.
  void FollowReader(std::uint64_t offset, std::size_t size, bool full) {
    if (offset != runs_[0].end) {
      if (offset == runs_[1].end) {
        std::swap(runs_[0], runs_[1]);
      } else {
        runs_[1] = runs_[0];
        runs_[0] = {offset, offset};
      }
    }
    runs_[0].end = offset + size;
    if (!full || runs_[0].end - runs_[0].start < kReadAheadAfter) return;
    if (helper_ != nullptr && helper_->reading_ahead()) return;
    // What it reads ahead must be what the file holds after the writes
    // behind, which it would read in turn with.
    AwaitWritesOfFile();
    if (error_ != 0) return;  // kept for the next call
    read_beside_ = 0;
    Helper().StartReadAhead(runs_[0].end);
  }

  // Follows a file read front to back: what lies a window behind the
  // reader leaves the cache. While read-ahead runs, it is called on the
  // helper's thread for the bytes the helper reads, and not on this one.
  void ReadRange(std::uint64_t offset, std::size_t size) {
    if (offset != read_front_) {
      read_front_ = offset + size;
      read_dropped_ = offset / kWindow * kWindow;
      return;
    }
    read_front_ += size;
    const std::uint64_t drop_end =
        read_front_ >= 2 * kWindow ? read_front_ / kWindow * kWindow - kWindow
                                   : 0;
    if (drop_end > read_dropped_) {
      Advise(read_dropped_, drop_end);
      read_dropped_ = drop_end;
    }
  }

  int fd_;
  const bool anonymous_;  // no name: its last close frees it
  const std::string path_;
  std::shared_ptr<OpenFiles> open_;
  const FileKey key_;
  std::vector<PosixFile*>* same_file_;  // open_'s entry: this one among them
  std::uint64_t* writes_;               // open_'s count for this file
  std::unique_ptr<FileHelper> helper_;
  // The reader's two latest runs of reads front to back, the latest first:
  // two walks of the file side by side each keep their own.
  struct Run {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
  };
  Run runs_[2];
  // Bytes read beside the read-ahead since it last served a read.
  std::uint64_t read_beside_ = 0;
  std::uint64_t read_front_ = 0;
  std::uint64_t read_dropped_ = 0;
  std::uint64_t front_;              // end of the bytes written front to back
  std::uint64_t reserved_ = 0;       // blocks reserved below this offset
  std::uint64_t reserved_from_ = 0;  // and from this one on, all of it
  int error_ = 0;                    // a write behind failed: for the next call
  std::uint64_t started_;            // write-out started below this offset
  std::uint64_t dropped_;            // dropped from the cache below this offset
};

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem(std::string root, std::size_t write_behind)
      : root_(std::move(root)) {
    if (write_behind != 0) open_files_->write_behind = write_behind;
  }
  ~PosixFileSystem() override {
    // Every file is as its close left it before the directory is let go.
    open_files_->closer.AwaitCloses();
    if (lock_fd_ >= 0) ::close(lock_fd_);
  }

  int Open(const std::string& path, OpenMode mode,
           std::unique_ptr<File>* out) override {
    bool write = mode == OpenMode::kReadWriteExclusive;
    int fd =
        ::open(Full(path).c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return errno;
    return Finish(fd, write, out, false, Full(path));
  }

  int Create(const std::string& path, std::unique_ptr<File>* out) override {
    // Take the lock before cutting, so that a file held by another run is
    // not destroyed under it.
    int fd = ::open(Full(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int error = Finish(fd, true, out, false, Full(path));
    if (error != 0) return error;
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
    return Finish(fd, false, out, /*anonymous=*/true, "");
  }

  int OpenAgain(File& file, std::unique_ptr<File>* out) override {
    auto* posix = dynamic_cast<PosixFile*>(&file);
    if (posix == nullptr) return ENOTSUP;
    // The writes behind of the other file system's handle are its own.
    posix->LandWrites();
    const std::string path = "/proc/self/fd/" + std::to_string(posix->fd());
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    return Finish(fd, false, out, posix->anonymous(), posix->path());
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
    KeptFiles& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    kept.paths.insert(Full(path));
  }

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
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int error = errno == EWOULDBLOCK ? InUseCode() : errno;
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

  int Finish(int fd, bool exclusive, std::unique_ptr<File>* out, bool anonymous,
             std::string path) {
    struct stat st;
    int error = ::fstat(fd, &st) != 0 ? errno
                : S_ISDIR(st.st_mode) ? EISDIR
                                      : 0;
    if (error != 0) {
      ::close(fd);
      return error;
    }
    // The file is taken as its last close here leaves it, and that close
    // lets go of its lock.
    open_files_->closer.AwaitFile(FileKey(st.st_dev, st.st_ino));
    if (exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int error = errno == EWOULDBLOCK ? InUseCode() : errno;
      ::close(fd);
      return error;
    }
    *out = std::make_unique<PosixFile>(fd, st, open_files_, anonymous,
                                       std::move(path));
    return 0;
  }

  std::string root_;
  std::shared_ptr<OpenFiles> open_files_ = std::make_shared<OpenFiles>();
  int lock_fd_ = -1;  // the directory, while LockDirectory holds it
};

}  // namespace

std::unique_ptr<FileSystem> NewPosixFileSystem(const std::string& root,
                                               std::size_t write_behind) {
  return std::make_unique<PosixFileSystem>(root, write_behind);
}

}  // namespace core
