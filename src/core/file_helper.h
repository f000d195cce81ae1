// A helper thread for one open file, which takes the kernel's share of
// streaming the file off the program's own thread:
// - it reads ahead of a reader going front to back: the next chunks are
//   read while the reader works on the ones before, so the page-cache walk
//   and the copy out of pages just read from the disk run on another core,
//   and the reader copies from memory already filled;
// - it passes page-cache advice to the kernel (starting the write-out of a
//   written range, dropping a range), which walks every page of the range;
// - it makes writes handed to it, in turn with the advice, so that the
//   kernel's share of a write (the copy into the page cache, the file
//   system's accounting of each page) runs on another core too. A write
//   that fails is held with every one after it for the caller to make
//   itself, so that none is lost and the failure is the caller's own.
//
// Read-ahead only ever speeds reads up. What it cannot serve (a read
// elsewhere, a chunk whose read failed or that ended at the end of the file
// as it was then) the caller reads itself, so errors and the end of the
// file come from the caller's own read, as without it.
//
// Used from the file's one thread; the helper thread is internal and
// starts at the first read-ahead, advice or write. Memory (PosixOptions):
// write_behind bytes of writes in hand at most, 1 MiB of buffers of
// finished writes kept for the next ones, and chunks * chunk_size bytes
// while read-ahead runs, which it does for at most max_reading_ahead files
// of those that share a counter (the files of one file system) at once: a
// merge reading a hundred files in turn must not take a hundred times the
// memory.
//
// Threads: what the two threads share is guarded by mutex_, but for the
// chunks' bytes: a chunk being read is the helper's alone, and a chunk
// read (kReady) is the file's thread's alone until it is queued again.
// Members not marked GUARDED_BY are the file's thread's alone.
#ifndef AFFILNET_CORE_FILE_HELPER_H_
#define AFFILNET_CORE_FILE_HELPER_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "core/file_system.h"
#include "core/mutex.h"
#include "core/thread_annotations.h"

namespace core {

class FileHelper {
 public:
  // Works on `fd` (not owned). `on_read` runs on the helper thread after
  // each chunk is read ahead, with the chunk's offset and the bytes it
  // got; it must not touch what the file's thread uses meanwhile.
  // `*reading_ahead` counts the files reading ahead, this one among them;
  // it must outlive this helper. `options` gives the read-ahead's chunks
  // and the bytes of writes in hand at most.
  FileHelper(int fd, std::function<void(std::uint64_t, std::size_t)> on_read,
             int* reading_ahead, const PosixOptions& options = {});
  // Waits for the helper's work in hand, advice included.
  ~FileHelper();
  FileHelper(const FileHelper&) = delete;
  FileHelper& operator=(const FileHelper&) = delete;

  // False when no thread could be started: then nothing is read ahead and
  // advice is given at once, on the caller's thread.
  bool usable() const { return usable_; }

  // True while read-ahead runs; position() is the next byte it serves.
  bool reading_ahead() const { return active_; }
  std::uint64_t position() const { return position_; }

  // Starts reading ahead from `offset` (stopping read-ahead elsewhere).
  // Does nothing when max_reading_ahead other files read ahead already.
  void StartReadAhead(std::uint64_t offset) EXCLUDES(mutex_);
  // Copies into `out` the bytes from position(), as far as read-ahead has
  // them, and returns how many. Fewer than out.size() means read-ahead
  // could go no further (a failed read, the end of the file as read): it
  // has stopped, and the rest is the caller's to read.
  // REQUIRES: reading_ahead(), and the bytes wanted start at position().
  std::size_t Take(std::span<std::uint8_t> out) EXCLUDES(mutex_);
  // Stops read-ahead: waits for the read in flight, frees every chunk.
  void StopReadAhead() EXCLUDES(mutex_);
  // [offset, offset + size) may hold bytes read ahead.
  bool Holds(std::uint64_t offset, std::uint64_t size) const {
    return active_ && offset < end_ && offset + size > position_;
  }
  // Stops read-ahead when Holds(offset, size): the file is about to change
  // there.
  void StopReadAheadIfOverlapping(std::uint64_t offset, std::uint64_t size)
      EXCLUDES(mutex_);

  // Has posix_fadvise(POSIX_FADV_DONTNEED) given for [begin, end), in
  // turn with the advice and the writes before it. Advice only: its result
  // is not used.
  void AdviseDontNeed(std::uint64_t begin, std::uint64_t end) EXCLUDES(mutex_);

  // Hands a copy of `data` to the helper to write at `offset`, in turn with
  // the writes and the advice before it, waiting first while more than
  // write_behind bytes are in hand. False when there is no helper thread,
  // or a write behind has failed; then nothing was taken, and the caller
  // writes itself.
  bool WriteBehind(std::uint64_t offset, std::span<const std::uint8_t> data)
      EXCLUDES(mutex_);
  // A write handed over, not yet on the file.
  struct Write {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
  };
  // Waits until every write handed over that reaches into [begin, end) is
  // done, or, once one has failed, until every write handed over is done or
  // held. Held are the first write that failed and every one handed over
  // after it, in turn: they are moved to `*held` (cleared first), for the
  // caller to write itself, so that the failure is its own write's.
  void AwaitWrites(std::uint64_t begin, std::uint64_t end,
                   std::vector<Write>* held) EXCLUDES(mutex_);

 private:
  enum class State { kIdle, kQueued, kReading, kReady };
  struct Chunk {
    std::vector<std::uint8_t> bytes;
    std::uint64_t offset = 0;
    std::size_t size = 0;  // bytes read: short at the end of the file
    int error = 0;
    State state = State::kIdle;
  };

  bool StartThread();
  void Run() EXCLUDES(mutex_);  // the helper thread
  void ReadChunk(Chunk& chunk);
  void Queue(Chunk& chunk) REQUIRES(mutex_);
  bool Reading() const REQUIRES(mutex_);
  // Wakes the helper for the writes handed over.
  void Announce() REQUIRES(mutex_);
  // A write in hand reaches into [begin, end).
  bool WriteWithin(std::uint64_t begin, std::uint64_t end) const
      REQUIRES(mutex_);

  const int fd_;
  const std::size_t write_behind_;
  const std::size_t chunk_size_;
  const std::size_t chunk_count_;
  const int max_reading_ahead_;
  const std::function<void(std::uint64_t, std::size_t)> on_read_;
  int* const reading_ahead_;
  bool usable_ = true;
  mutable Mutex mutex_;
  std::condition_variable work_;  // work queued, or shutting down
  std::condition_variable done_;  // a chunk read
  // A ring; chunk head_ holds position_. The vector itself changes only
  // while no chunk is being read; a chunk's state is guarded by mutex_.
  std::vector<Chunk> chunks_;
  std::size_t head_ = 0;
  // The chunk the helper reads next.
  std::size_t next_read_ GUARDED_BY(mutex_) = 0;
  // Chunks queued since the helper was woken.
  std::size_t unannounced_ GUARDED_BY(mutex_) = 0;
  std::uint64_t end_ = 0;  // the offset after the last chunk queued
  std::uint64_t position_ = 0;
  bool active_ = false;
  // Advice (no bytes) and writes, in the order given; a write leaves the
  // queue once made.
  struct Job {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;  // advice only
    std::vector<std::uint8_t> bytes;
    bool write = false;
  };
  std::deque<Job> jobs_ GUARDED_BY(mutex_);
  // Bytes of writes queued or being written.
  std::size_t bytes_in_hand_ GUARDED_BY(mutex_) = 0;
  // Writes queued or being written.
  std::size_t writes_in_hand_ GUARDED_BY(mutex_) = 0;
  // Bytes handed over since the last wake.
  std::size_t unannounced_bytes_ GUARDED_BY(mutex_) = 0;
  bool write_failed_ GUARDED_BY(mutex_) = false;  // the later writes are held
  std::vector<Write> held_ GUARDED_BY(mutex_);
  // Buffers to reuse, and their capacity.
  std::vector<std::vector<std::uint8_t>> spare_ GUARDED_BY(mutex_);
  std::size_t spare_bytes_ GUARDED_BY(mutex_) = 0;
  bool shutting_down_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace core

#endif  // AFFILNET_CORE_FILE_HELPER_H_
