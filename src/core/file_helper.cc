#include "core/file_helper.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/helper_thread.h"
#include "core/plain_file.h"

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

FileHelper::FileHelper(int fd,
                       std::function<void(std::uint64_t, std::size_t)> on_read,
                       int* reading_ahead, const PosixOptions& options)
    : fd_(fd),
      write_behind_(options.write_behind),
      chunk_size_(options.chunk_size),
      chunk_count_(options.chunks),
      max_reading_ahead_(options.max_reading_ahead),
      on_read_(std::move(on_read)),
      reading_ahead_(reading_ahead) {}

FileHelper::~FileHelper() {
  if (!thread_.joinable()) return;
  StopReadAhead();
  {
    MutexLock lock(mutex_);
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
  if (*reading_ahead_ >= max_reading_ahead_ || !StartThread()) return;
  ++*reading_ahead_;
  {
    MutexLock lock(mutex_);
    chunks_.resize(chunk_count_);
    for (Chunk& chunk : chunks_) chunk.bytes.resize(chunk_size_);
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
      MutexLock lock(mutex_);
      if (chunk.state != State::kReady) {
        if (unannounced_ > 0) {
          unannounced_ = 0;
          work_.notify_one();
        }
        done_.wait(lock.native(), [&] { return chunk.state == State::kReady; });
      }
    }
    // A ready chunk is this thread's alone until it is queued again.
    if (chunk.error != 0) break;
    const std::size_t in = static_cast<std::size_t>(position_ - chunk.offset);
    const std::size_t n = std::min(chunk.size - in, out.size() - copied);
    std::memcpy(out.data() + copied, chunk.bytes.data() + in, n);
    copied += n;
    position_ += n;
    if (in + n < chunk_size_) {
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
      MutexLock lock(mutex_);
      Queue(chunk);
      head_ = (head_ + 1) % chunk_count_;
      announce = ++unannounced_ >= chunk_count_ / 2;
      if (announce) unannounced_ = 0;
    }
    if (announce) work_.notify_one();
  }
  if (copied < out.size()) StopReadAhead();
  return copied;
}

void FileHelper::StopReadAhead() {
  if (!active_) return;
  MutexLock lock(mutex_);
  done_.wait(lock.native(), [&]() REQUIRES(mutex_) { return !Reading(); });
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
    MutexLock lock(mutex_);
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
    MutexLock lock(mutex_);
    auto room = [&]() REQUIRES(mutex_) {
      return write_failed_ || bytes_in_hand_ == 0 ||
             bytes_in_hand_ + data.size() <= write_behind_;
    };
    if (!room()) {
      Announce();
      done_.wait(lock.native(), room);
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
    MutexLock lock(mutex_);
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
  MutexLock lock(mutex_);
  // After a failure every write in hand is waited for: they are held.
  auto done = [&]() REQUIRES(mutex_) {
    return writes_in_hand_ == 0 || (!write_failed_ && !WriteWithin(begin, end));
  };
  if (!done()) {
    Announce();
    done_.wait(lock.native(), done);
  }
  if (writes_in_hand_ == 0 && write_failed_) {
    held->swap(held_);
    write_failed_ = false;  // the caller takes the held writes on
  }
}

bool FileHelper::WriteWithin(std::uint64_t begin, std::uint64_t end) const {
  auto within = [&](std::uint64_t at, std::size_t size) {
    return at < end && at + size > begin;
  };
  return std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& job) {
    return job.write && within(job.begin, job.bytes.size());
  });
}

void FileHelper::Announce() {
  unannounced_bytes_ = 0;
  work_.notify_one();
}

void FileHelper::Queue(Chunk& chunk) {
  chunk.offset = end_;
  chunk.size = 0;
  chunk.error = 0;
  chunk.state = State::kQueued;
  end_ += chunk_size_;
}

bool FileHelper::Reading() const {
  return std::any_of(chunks_.begin(), chunks_.end(),
                     [](const Chunk& c) { return c.state == State::kReading; });
}

void FileHelper::Run() {
  MutexLock lock(mutex_);
  auto chunk_queued = [&]() REQUIRES(mutex_) {
    return !chunks_.empty() && chunks_[next_read_].state == State::kQueued;
  };
  for (;;) {
    work_.wait(lock.native(), [&]() REQUIRES(mutex_) {
      return shutting_down_ || !jobs_.empty() || chunk_queued();
    });
    // A chunk and a job (advice or a write) in turn, so that neither waits
    // long.
    bool worked = false;
    if (chunk_queued()) {
      Chunk& chunk = chunks_[next_read_];
      chunk.state = State::kReading;
      lock.Unlock();
      ReadChunk(chunk);
      lock.Lock();
      chunk.state = State::kReady;
      next_read_ = (next_read_ + 1) % chunk_count_;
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
        lock.Unlock();
        DontNeed(fd_, advice.begin, advice.end);
        lock.Lock();
      } else {
        int error = 0;
        if (!write_failed_) {
          lock.Unlock();
          std::size_t done = 0;
          error = plain::WriteAll(fd_, job.begin, job.bytes, &done);
          lock.Lock();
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
  const int error = plain::ReadAll(
      fd_, chunk.offset, std::span(chunk.bytes.data(), chunk_size_), &got);
  if (error == 0 && got > 0) on_read_(chunk.offset, got);
  chunk.size = got;
  chunk.error = error;
}

}  // namespace core
