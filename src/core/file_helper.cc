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

}  // namespace

FileHelper::FileHelper(int fd,
                       std::function<void(std::uint64_t, std::size_t)> on_read,
                       int* reading_ahead)
    : fd_(fd), on_read_(std::move(on_read)), reading_ahead_(reading_ahead) {}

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
  if (active_ && offset < end_ && offset + size > position_) StopReadAhead();
}

void FileHelper::AdviseDontNeed(std::uint64_t begin, std::uint64_t end) {
  if (end <= begin) return;
  if (!StartThread()) {
    DontNeed(fd_, begin, end);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    advice_.emplace_back(begin, end);
  }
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
      return shutting_down_ || !advice_.empty() || chunk_queued();
    });
    // A chunk and a piece of advice in turn, so that neither waits long.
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
    if (!advice_.empty()) {
      const auto [begin, end] = advice_.front();
      advice_.pop_front();
      lock.unlock();
      DontNeed(fd_, begin, end);
      lock.lock();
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
