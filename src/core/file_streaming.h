// The streaming policy of a real file (posix_file.h): what a file streamed
// front to back asks of the kernel, as state machines over the offsets it
// is read and written at. Each decides; the file acts.
//
// A run writes many times the machine's memory in files it mostly does not
// read back soon. Left alone, the kernel keeps every written page cached
// until memory runs short, so each new page comes from memory the run has
// not touched before, which costs several times the copy itself (on
// virtual machines that hand free memory back to the host, most of all).
// So a file written front to back is handed to the disk window by window
// (WriteWindows): each completed window starts its write-out, and the
// window before it, written out by then, leaves the cache. The run's cache
// footprint stays a few windows per file, its freed pages are reused at
// once, and a later read of such a file comes from the disk at sequential
// speed. A file read front to back leaves the cache a window behind its
// reader (ReadWindows).
//
// A file read front to back for more than a little while (ReadRuns) is
// read ahead, and the advice is given, by a helper thread of the file
// (file_helper.h), so that streaming a file costs the program's own thread
// little more than the copies between its buffers and the kernel's.
//
// A file written front to back for more than a little while also has its
// blocks reserved a stretch ahead of the writes (Reservation: fallocate,
// the size kept): a write into a new page then finds its blocks allocated,
// where otherwise the file system reserves and maps them page by page
// inside the write, a fifth of its cost. What is reserved past the end of
// a file is given back when the file is closed or cut.
//
// Each object here belongs to one file and is used from one thread at a
// time (ReadWindows: the helper's while it reads ahead, else the file's).
#ifndef AFFILNET_CORE_FILE_STREAMING_H_
#define AFFILNET_CORE_FILE_STREAMING_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/file_system.h"

namespace core {

// The reader's two latest runs of reads front to back, the latest first:
// two walks of the file side by side each keep their own.
class ReadRuns {
 public:
  explicit ReadRuns(const PosixOptions& options)
      : start_after_(options.read_ahead_after) {}

  // Follows a read of [offset, offset + size); `full`: it got every byte
  // asked for. True when read-ahead should start, at end(): the latest run
  // has gone front to back for a while. A short read (the end of the file)
  // starts nothing: there is nothing more to read ahead.
  bool Follow(std::uint64_t offset, std::size_t size, bool full) {
    if (offset != runs_[0].end) {
      if (offset == runs_[1].end) {
        std::swap(runs_[0], runs_[1]);
      } else {
        runs_[1] = runs_[0];
        runs_[0] = {offset, offset};
      }
    }
    runs_[0].end = offset + size;
    return full && runs_[0].end - runs_[0].start >= start_after_;
  }
  std::uint64_t end() const { return runs_[0].end; }

  // A read beside the run read ahead (a second walk of the file, or a look
  // one record past each key of an index) of `size` bytes: true while the
  // reader seems to be on the run still, so that read-ahead goes on.
  bool ReadBeside(std::size_t size) {
    if (read_beside_ >= start_after_) return false;
    read_beside_ += size;
    return true;
  }
  // Read-ahead served a read, or starts.
  void Served() { read_beside_ = 0; }

 private:
  struct Run {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
  };
  const std::uint64_t start_after_;
  Run runs_[2];
  // Bytes read beside the read-ahead since it last served a read.
  std::uint64_t read_beside_ = 0;
};

// The front of a file written on from its start or from where it ended
// when opened, and the windows behind it whose write-out has started and
// that have left the cache. Writes elsewhere (a header, a page in the
// middle) leave the front alone.
class WriteWindows {
 public:
  // `size`: the file's length when opened; writing on from there is
  // writing front to back too.
  WriteWindows(std::uint64_t size, const PosixOptions& options)
      : window_(options.window),
        max_gap_(options.max_gap),
        front_(size),
        started_(front_ / window_ * window_),
        dropped_(started_) {}

  // A write at `offset` goes on from the front, small gaps allowed (a memo
  // file leaves the unused end of a block unwritten).
  bool CarriesFrontOn(std::uint64_t offset) const {
    return offset <= front_ + max_gap_;
  }
  std::uint64_t front() const { return front_; }

  // After a write of [offset, offset + size): calls advise(begin, end) for
  // the window whose write-out is to start and then for the range to drop
  // (either may be empty), when the write completed a window. For dirty
  // pages the advice starts their write-out and keeps them; for clean
  // ones, written out since the last call, it drops them.
  template <typename Advise>
  void Wrote(std::uint64_t offset, std::size_t size, Advise&& advise) {
    if (!CarriesFrontOn(offset)) return;
    front_ = std::max(front_, offset + size);
    const std::uint64_t complete = front_ / window_ * window_;
    if (complete <= started_) return;
    advise(started_, complete);
    started_ = complete;
    const std::uint64_t drop_end =
        complete >= 2 * window_ ? complete - 2 * window_ : 0;
    advise(dropped_ >= window_ ? dropped_ - window_ : 0, drop_end);
    dropped_ = std::max(dropped_, drop_end);
  }

  // The file was cut to `size`: writing on from the new end is writing
  // front to back again.
  void Cut(std::uint64_t size) {
    front_ = std::min(front_, size);
    started_ = std::min(started_, size / window_ * window_);
    dropped_ = std::min(dropped_, started_);
  }

 private:
  const std::uint64_t window_;
  const std::uint64_t max_gap_;
  std::uint64_t front_;    // end of the bytes written front to back
  std::uint64_t started_;  // write-out started below this offset
  std::uint64_t dropped_;  // dropped from the cache below this offset
};

// A file read front to back: what lies a window behind the reader leaves
// the cache.
class ReadWindows {
 public:
  explicit ReadWindows(const PosixOptions& options) : window_(options.window) {}

  // After a read of [offset, offset + size): calls advise(begin, end) for
  // the range that leaves the cache, if any.
  template <typename Advise>
  void Read(std::uint64_t offset, std::size_t size, Advise&& advise) {
    if (offset != front_) {
      front_ = offset + size;
      dropped_ = offset / window_ * window_;
      return;
    }
    front_ += size;
    const std::uint64_t drop_end =
        front_ >= 2 * window_ ? front_ / window_ * window_ - window_ : 0;
    if (drop_end > dropped_) {
      advise(dropped_, drop_end);
      dropped_ = drop_end;
    }
  }

 private:
  const std::uint64_t window_;
  std::uint64_t front_ = 0;
  std::uint64_t dropped_ = 0;
};

// Blocks reserved ahead of a writer going front to back. Reserving never
// makes a write fail that would succeed without it: the file system stops
// reserving at the first failure to reserve or the first full disk, and
// gives back what every file reserved (posix_file.h).
class Reservation {
 public:
  explicit Reservation(const PosixOptions& options)
      : after_(options.reserve_after), stretch_(options.reserve) {}

  // Before a write of [offset, offset + size) to `fd` whose front is
  // `front` (`carries_front_on`: the write goes on from it): reserves the
  // blocks from there on when the write goes past what is reserved
  // already. False when the reservation failed (no reservations on this
  // file system, or no room for them): the writes find their blocks
  // themselves, as without.
  bool Reserve(int fd, std::uint64_t offset, std::size_t size,
               std::uint64_t front, bool carries_front_on);
  // [offset, offset + size) lies in blocks reserved here, below
  // `size_limit`: a write there finds its room, so a failure to write it
  // is a fault of the disk.
  bool Holds(std::uint64_t offset, std::size_t size,
             std::uint64_t size_limit) const {
    return reserved_ != 0 && offset >= reserved_from_ &&
           offset + size <= reserved_ && offset + size <= size_limit;
  }
  bool any() const { return reserved_ != 0; }
  // The file was cut to `size`, which gave back what lay past it.
  void Cut(std::uint64_t size) { reserved_ = std::min(reserved_, size); }
  // Gives back what lies past the end of `fd` now: cutting a file at its
  // own length frees it and changes nothing the file holds. REQUIRES:
  // every write to the file has landed.
  void GiveBack(int fd);

 private:
  const std::uint64_t after_;
  const std::uint64_t stretch_;
  std::uint64_t reserved_ = 0;       // blocks reserved below this offset
  std::uint64_t reserved_from_ = 0;  // and from this one on, all of it
};

}  // namespace core

#endif  // AFFILNET_CORE_FILE_STREAMING_H_
