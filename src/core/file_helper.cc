#include "core/file_helper.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/helper_thread.h"

namespace core {
namespace {

void DontNeed(int fd, std::uint64_t begin, std::uint64_t end) {
  (void)::posix_fadvise(fd, static_cast<off_t>(begin),
                        static_cast<off_t>(end - begin), POSIX_FADV_DONTNEED);
}

// The helper is woken once this much has been handed over since it was
// last woken (or when the caller must wait), not for every write.
constexpr std::size_t kWakeAfter = 1 << 20;
// Buffers of finished writes kept for the next ones, up to this many bytes:
// what is handed over between two wakes, so that a writer in step with the
// helper takes its buffers from here. A buffer freed and allocated again
// costs the program's thread a page fault per page as it is filled.
constexpr std::size_t kSpareBytes = kWakeAfter;

}  // namespace

int WriteAll(int fd, std::uint64_t offset, std::span<const std::uint8_t> data,
             std::size_t* done) {
  while (*done < data.size()) {
    ssize_t n = ::pwrite(fd, data.data() + *done, data.size() - *done,
                         static_cast<off_t>(offset + *done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    *done += static_cast<std::size_t>(n);
  }
  return 0;
}

FileHelper::FileHelper(int fd,
                       std::function<void(std::uint64_t, std::size_t)> on_read,
                       int* reading_ahead, std::size_t write_behind)
    : fd_(fd),
      write_behind_(write_behind),
      on_read_(std::move(on_read)),
      reading_ahead_(reading_ahead) {}

FileHelper::~FileHelper() {
  if (!thread_.joinable()) return;
  StopReadAhead();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shutting_down_ = true;
  }
  work_.notify_one();
  thread_.join();
}

bool FileHelper::StartThread() {
  if (thread_.joinable()) return true;
  if (usable_ && !StartHelperThread([this] { Run(); }, &thread_)) {
    usable_ = false;  // no thread to be had: work without one
  }
  return usable_;
}

void FileHelper::StartReadAhead(std::uint64_t offset) {
  StopReadAhead();
  if (*reading_ahead_ >= kMaxReadingAhead || !StartThread()) return;
  ++*reading_ahead_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    chunks_.resize(kChunks);
    for (Chunk& chunk : chunks_) chunk.bytes.resize(kChunkSize);
    head_ = next_read_ = 0;
    unannounced_ = 0;
    position_ = end_ = offset;
    for (Chunk& chunk : chunks_) Queue(chunk);
    active_ = true;
  }
  work_.notify_one();
}

std::size_t FileHelper::Take(std::span<std::uint8_t> out) {
  std::size_t copied = 0;
  while (copied < out.size()) {
    Chunk& chunk = chunks_[head_];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (chunk.state != State::kReady) {
        if (unannounced_ > 0) {
          unannounced_ = 0;
          work_.notify_one();
        }
        done_.wait(lock, [&] { return chunk.state == State::kReady; });
      }
    }
    // A ready chunk is this thread's alone until it is queued again.
    if (chunk.error != 0) break;
    const std::size_t in = static_cast<std::size_t>(position_ - chunk.offset);
    const std::size_t n = std::min(chunk.size - in, out.size() - copied);
    std::memcpy(out.data() + copied, chunk.bytes.data() + in, n);
    copied += n;
    position_ += n;
    if (in + n < kChunkSize) {
      // Not used up: either the request is served, or the chunk ended at
      // the end of the file.
      if (in + n == chunk.size && copied < out.size()) break;
      continue;
    }
    // Chunks used up are queued again at once but announced to the helper
    // in batches (or when this thread must wait), each announcement
    // costing a wake-up of the helper.
    bool announce = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Queue(chunk);
      head_ = (head_ + 1) % kChunks;
      announce = ++unannounced_ >= kChunks / 2;
      if (announce) unannounced_ = 0;
    }
    if (announce) work_.notify_one();
  }
  if (copied < out.size()) StopReadAhead();
  return copied;
}

void FileHelper::StopReadAhead() {
  if (!active_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return !Reading(); });
  chunks_.clear();
  active_ = false;
  --*reading_ahead_;
}

void FileHelper::StopReadAheadIfOverlapping(std::uint64_t offset,
                                            std::uint64_t size) {
  if (Holds(offset, size)) StopReadAhead();
}

void FileHelper::AdviseDontNeed(std::uint64_t begin, std::uint64_t end) {
  if (end <= begin) return;
  if (!StartThread()) {
    DontNeed(fd_, begin, end);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Job{begin, end, {}, false});
    unannounced_bytes_ = 0;
  }
  work_.notify_one();
}

bool FileHelper::WriteBehind(std::uint64_t offset,
                             std::span<const std::uint8_t> data) {
  if (!StartThread()) return false;
  std::vector<std::uint8_t> bytes;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    auto room = [&] {
      return write_failed_ || bytes_in_hand_ == 0 ||
             bytes_in_hand_ + data.size() <= write_behind_;
    };
    if (!room()) {
      Announce();
      done_.wait(lock, room);
    }
    if (write_failed_) return false;
    if (!spare_.empty()) {
      bytes = std::move(spare_.back());
      spare_.pop_back();
      spare_bytes_ -= bytes.capacity();
    }
  }
  bytes.assign(data.begin(), data.end());
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Job{offset, 0, std::move(bytes), true});
    bytes_in_hand_ += data.size();
    ++writes_in_hand_;
    unannounced_bytes_ += data.size();
    wake = unannounced_bytes_ >= kWakeAfter;
    if (wake) unannounced_bytes_ = 0;
  }
  if (wake) work_.notify_one();
  return true;
}

void FileHelper::AwaitWrites(std::uint64_t begin, std::uint64_t end,
                             std::vector<Write>* held) {
  held->clear();
  if (!thread_.joinable()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  // After a failure every write in hand is waited for: they are held.
  auto done = [&] {
    return writes_in_hand_ == 0 || (!write_failed_ && !WriteWithin(begin, end));
  };
  if (!done()) {
    Announce();
    done_.wait(lock, done);
  }
  if (writes_in_hand_ == 0 && write_failed_) {
    held->swap(held_);
    write_failed_ = false;  // the caller takes the held writes on
  }
}

// REQUIRES: mutex_ held.
bool FileHelper::WriteWithin(std::uint64_t begin, std::uint64_t end) const {
  auto within = [&](std::uint64_t at, std::size_t size) {
    return at < end && at + size > begin;
  };
  return std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& job) {
    return job.write && within(job.begin, job.bytes.size());
  });
}

// REQUIRES: mutex_ held.
void FileHelper::Announce() {
  unannounced_bytes_ = 0;
  work_.notify_one();
}

// REQUIRES: mutex_ held.
void FileHelper::Queue(Chunk& chunk) {
  chunk.offset = end_;
  chunk.size = 0;
  chunk.error = 0;
  chunk.state = State::kQueued;
  end_ += kChunkSize;
}

// REQUIRES: mutex_ held.
bool FileHelper::Reading() const {
  return std::any_of(chunks_.begin(), chunks_.end(),
                     [](const Chunk& c) { return c.state == State::kReading; });
}

void FileHelper::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  auto chunk_queued = [&] {
    return !chunks_.empty() && chunks_[next_read_].state == State::kQueued;
  };
  for (;;) {
    work_.wait(lock, [&] {
      return shutting_down_ || !jobs_.empty() || chunk_queued();
    });
    // A chunk and a job (advice or a write) in turn, so that neither waits
    // long.
    bool worked = false;
    if (chunk_queued()) {
      Chunk& chunk = chunks_[next_read_];
      chunk.state = State::kReading;
      lock.unlock();
      ReadChunk(chunk);
      lock.lock();
      chunk.state = State::kReady;
      next_read_ = (next_read_ + 1) % kChunks;
      done_.notify_one();
      worked = true;
    }
    if (!jobs_.empty()) {
      // A write stays at the front of the queue while it is made, so that
      // whoever waits for it sees it there; only this thread takes jobs off
      // the front, and the caller only adds at the back, which leaves the
      // job in place.
      Job& job = jobs_.front();
      if (!job.write) {
        const Job advice = std::move(job);
        jobs_.pop_front();
        lock.unlock();
        DontNeed(fd_, advice.begin, advice.end);
        lock.lock();
      } else {
        int error = 0;
        if (!write_failed_) {
          lock.unlock();
          std::size_t done = 0;
          error = WriteAll(fd_, job.begin, job.bytes, &done);
          lock.lock();
        }
        const std::size_t size = job.bytes.size();
        if (write_failed_ || error != 0) {
          write_failed_ = true;
          held_.push_back(Write{job.begin, std::move(job.bytes)});
        } else if (spare_bytes_ + job.bytes.capacity() <= kSpareBytes) {
          spare_bytes_ += job.bytes.capacity();
          spare_.push_back(std::move(job.bytes));
        }
        jobs_.pop_front();
        bytes_in_hand_ -= size;
        --writes_in_hand_;
        done_.notify_one();
      }
      worked = true;
    }
    if (!worked && shutting_down_) return;
  }
}

// Runs on the helper thread, without the lock: a chunk being read is the
// helper's alone.
void FileHelper::ReadChunk(Chunk& chunk) {
  std::size_t got = 0;
  int error = 0;
  while (got < kChunkSize) {
    ssize_t n = ::pread(fd_, chunk.bytes.data() + got, kChunkSize - got,
                        static_cast<off_t>(chunk.offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (error == 0 && got > 0) on_read_(chunk.offset, got);
  chunk.size = got;
  chunk.error = error;
}

}  // namespace core
