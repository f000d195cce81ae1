#include "core/posix_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace core {

void KeptFiles::Keep(const std::string& path) {
  MutexLock lock(mutex_);
  paths_.insert(path);
}

bool KeptFiles::Contains(const std::string& path) const {
  if (path.empty()) return false;
  MutexLock lock(mutex_);
  return paths_.contains(path);
}

PosixFile::PosixFile(int fd, const struct stat& st,
                     std::shared_ptr<OpenFiles> open, bool anonymous,
                     std::string path)
    : fd_(fd),
      anonymous_(anonymous),
      path_(std::move(path)),
      open_(std::move(open)),
      key_(st.st_dev, st.st_ino),
      same_file_(&open_->by_inode[key_]),
      writes_(&open_->writes[key_]),
      runs_(open_->options),
      read_windows_(open_->options),
      write_windows_(static_cast<std::uint64_t>(st.st_size), open_->options),
      reservation_(open_->options) {
  same_file_->push_back(this);
}

PosixFile::~PosixFile() {
  AwaitOwnWrites();
  helper_.reset();  // its thread works on fd_ until it is gone
  if (anonymous_) {
    open_->closer.CloseSoon(fd_, key_, false);  // frees every block
  } else if (reservation_.any() && same_file_->size() == 1) {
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

int PosixFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out,
                      std::size_t* bytes_read) {
  // The writes behind that reach into the bytes wanted land first; those
  // past them only when the read comes short, since they may lengthen the
  // file.
  if (int error = Settle(offset, offset + out.size())) {
    *bytes_read = 0;
    return error;
  }
  std::size_t done = 0;
  if (helper_ != nullptr && helper_->reading_ahead()) {
    if (helper_->position() == offset) {
      done = helper_->Take(out);
      runs_.Served();
    } else if (!helper_->Holds(offset, out.size()) &&
               runs_.ReadBeside(out.size())) {
      // A read beside the run read ahead is made here and leaves the
      // read-ahead running, until the reader seems to have left the run.
    } else {
      helper_->StopReadAhead();
    }
  }
  const std::size_t served = done;
  int error = plain::ReadAll(fd_, offset, out, &done);
  if (error == 0 && done < out.size()) {
    // The end of the file as it stands: the writes behind past the bytes
    // read may lengthen it.
    error = Settle();
    if (error == 0) error = plain::ReadAll(fd_, offset, out, &done);
  }
  *bytes_read = done;
  if (error != 0) return error;
  // Bytes the helper read are followed on its thread, and while it reads
  // ahead it follows them alone.
  if (done > served && (helper_ == nullptr || !helper_->reading_ahead())) {
    ReadRange(offset + served, done - served);
  }
  FollowReader(offset, done, done == out.size());
  return 0;
}

int PosixFile::WriteAt(std::uint64_t offset,
                       std::span<const std::uint8_t> data) {
  if (error_ != 0) return TakeError();
  ++*writes_;
  StopReadsAhead(offset, data.size());
  if (open_->reserving &&
      !reservation_.Reserve(fd_, offset, data.size(), write_windows_.front(),
                            write_windows_.CarriesFrontOn(offset))) {
    StopReserving();
  }
  if (reservation_.Holds(offset, data.size(), open_->size_limit) &&
      !ReadAheadOfFile() && Helper().WriteBehind(offset, data)) {
    write_windows_.Wrote(offset, data.size(),
                         [this](auto b, auto e) { Advise(b, e); });
    return 0;
  }
  // The writes behind that it overlaps land first, in turn.
  if (int error = Settle(offset, offset + data.size())) return error;
  if (int error = WriteNow(offset, data)) return error;
  write_windows_.Wrote(offset, data.size(),
                       [this](auto b, auto e) { Advise(b, e); });
  return 0;
}

int PosixFile::Truncate(std::uint64_t size) {
  if (int error = Settle()) return error;
  ++*writes_;
  StopReadsAhead(size, UINT64_MAX - size);
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return errno;
  reservation_.Cut(size);
  write_windows_.Cut(size);
  return 0;
}

int PosixFile::Size(std::uint64_t* size) {
  if (int error = Settle()) return error;
  return plain::Size(fd_, size);
}

// Writes `data` at `offset` on this thread. At the first full disk the
// room reserved for other files may be the room this write needs: it is
// given back, and the write tried once more.
int PosixFile::WriteNow(std::uint64_t offset,
                        std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  for (;;) {
    const int error = plain::WriteAll(fd_, offset, data, &done);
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
void PosixFile::AwaitOwnWrites(std::uint64_t begin, std::uint64_t end) {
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

// Waits for the writes behind of every handle of this file that reach into
// [begin, end), so that a read, a cut or a size sees them; returns this
// handle's kept failure.
int PosixFile::Settle(std::uint64_t begin, std::uint64_t end) {
  AwaitWritesOfFile(begin, end);
  return TakeError();
}

void PosixFile::AwaitWritesOfFile(std::uint64_t begin, std::uint64_t end) {
  for (PosixFile* file : *same_file_) file->AwaitOwnWrites(begin, end);
}

// A handle of this file reads ahead. Its helper may read on past where it
// stands into bytes a write behind has yet to reach, on another thread or
// between this one's writes: while it runs, writes are made at once.
// (Read-ahead starts only once the writes behind have landed.)
bool PosixFile::ReadAheadOfFile() const {
  return std::any_of(
      same_file_->begin(), same_file_->end(), [](const PosixFile* file) {
        return file->helper_ != nullptr && file->helper_->reading_ahead();
      });
}

// Gives back the blocks reserved past the end of the file.
void PosixFile::GiveBackReserved() {
  if (!reservation_.any()) return;
  AwaitOwnWrites();  // they may end past the end the file has now
  reservation_.GiveBack(fd_);
}

// Gives back what every open file has reserved, and reserves no more.
void PosixFile::StopReserving() {
  open_->reserving = false;
  for (auto& [key, files] : open_->by_inode) {
    for (PosixFile* file : files) file->GiveBackReserved();
  }
}

FileHelper& PosixFile::Helper() {
  if (helper_ == nullptr) {
    helper_ = std::make_unique<FileHelper>(
        fd_, [this](std::uint64_t at, std::size_t n) { ReadRange(at, n); },
        &open_->reading_ahead, open_->options);
  }
  return *helper_;
}

// Advice only: the kernel may ignore it and nothing depends on it. A file
// kept in memory gets none; it is asked at each window, since a file may be
// kept after it was opened. (Called on the helper's thread too, for what it
// reads ahead.)
void PosixFile::Advise(std::uint64_t begin, std::uint64_t end) {
  if (open_->kept->Contains(path_)) return;
  Helper().AdviseDontNeed(begin, end);
}

// The bytes [offset, offset + size) are about to change: no handle of this
// file may serve them from what it has read ahead.
void PosixFile::StopReadsAhead(std::uint64_t offset, std::uint64_t size) {
  for (PosixFile* file : *same_file_) {
    if (file->helper_ != nullptr) {
      file->helper_->StopReadAheadIfOverlapping(offset, size);
    }
  }
}

// Follows the reader's own reads and starts read-ahead once they have gone
// front to back for a while.
void PosixFile::FollowReader(std::uint64_t offset, std::size_t size,
                             bool full) {
  if (!runs_.Follow(offset, size, full)) return;
  if (helper_ != nullptr && helper_->reading_ahead()) return;
  // What it reads ahead must be what the file holds after the writes
  // behind, which it would read in turn with.
  AwaitWritesOfFile();
  if (error_ != 0) return;  // kept for the next call
  runs_.Served();
  Helper().StartReadAhead(runs_.end());
}

// While read-ahead runs, called on the helper's thread for the bytes the
// helper reads, and not on this one.
void PosixFile::ReadRange(std::uint64_t offset, std::size_t size) {
  read_windows_.Read(offset, size, [this](auto b, auto e) { Advise(b, e); });
}

}  // namespace core
