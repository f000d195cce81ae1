#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/helper_thread.h"
#include "core/mapped_allocator.h"
#include "wos/normalize_chunk.h"
#include "wos/steps.h"

namespace wos {
namespace {

// data.txt to data2.txt goes a window of kWindowBlocks blocks at a time.
// Every block is rewritten by itself (normalize_chunk.h), so the windows
// are rewritten on helper threads, several at once, while the program's
// thread reads the windows after them and writes out the ones before, in
// order. The one look past a block, at the start of the next block, needs
// the next window only for a window's last block: a window is handed over
// once the window after it is read, with that answer.
// The windows' buffers are mapped from the kernel (core/mapped_allocator.h),
// so that the heap does not keep them for the steps after.
constexpr int kHelpers = 4;
constexpr std::size_t kWindows = 2 * (kHelpers + 1);
constexpr std::size_t kWindowSize = kWindowBlocks * kChunkSize;

struct Window {
  core::MappedVector<char> in;  // the bytes read: kWindowSize unless at the end
  bool next_opens_with_lf = false;  // of the block after a full window
  core::MappedVector<char> out;
  bool last = false;  // the rewrite met the last block
  bool done = false;  // rewritten since last queued
};

// Rewrites the blocks of `w` in turn into w.out. A window read short holds
// the end of the file: its last block, short or empty, is the last block.
void Rewrite(Window& w) {
  w.out.clear();
  // Line ends made CR LF lengthen a window a little.
  w.out.reserve(kWindowSize + kWindowSize / 8);
  std::string chunk;
  const std::string_view in(w.in.data(), w.in.size());
  const bool full = in.size() == kWindowSize;
  for (std::size_t at = 0;; at += kChunkSize) {
    std::string_view block = in.substr(at, kChunkSize);
    std::size_t next = at + kChunkSize;
    bool next_opens_with_lf = next < in.size()
                                  ? OpensWithLf(in.substr(next, kChunkSize))
                              : full ? w.next_opens_with_lf
                                     : false;
    chunk.clear();
    const bool last = NormalizeChunk(block, &chunk, next_opens_with_lf);
    w.out.insert(w.out.end(), chunk.begin(), chunk.end());
    if (last) {
      w.last = true;
      return;
    }
    if (full && next == in.size()) return;
  }
}

// The windows, the helpers that rewrite them, and their hand-over.
class Rewriter {
 public:
  Rewriter() {
    for (int i = 0; i < kHelpers; ++i) {
      std::thread thread;
      if (!core::StartHelperThread([this] { Help(); }, &thread)) break;
      helpers_.push_back(std::move(thread));
    }
  }
  ~Rewriter() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
  }
  Rewriter(const Rewriter&) = delete;
  Rewriter& operator=(const Rewriter&) = delete;

  Window& At(std::uint64_t n) { return windows_[n % kWindows]; }

  // Hands window n over to be rewritten.
  void Queue(std::uint64_t n) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      At(n).done = false;
      queued_.push_back(n);
    }
    work_.notify_one();
  }
  // Waits until window n is rewritten.
  void AwaitDone(std::uint64_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    AwaitOrWork(lock, [&] { return At(n).done; });
  }

 private:
  // Waits for `ready`, rewriting a queued window meanwhile when there is
  // one: the program's thread works too, and does all when no helper
  // could be started.
  template <typename Ready>
  void AwaitOrWork(std::unique_lock<std::mutex>& lock, Ready ready) {
    while (!ready()) {
      if (!queued_.empty()) {
        Work(lock);
      } else {
        done_.wait(lock);
      }
    }
  }
  // Rewrites the oldest queued window, the lock released meanwhile.
  void Work(std::unique_lock<std::mutex>& lock) {
    Window& w = At(queued_.front());
    queued_.pop_front();
    lock.unlock();
    Rewrite(w);
    lock.lock();
    w.done = true;
    done_.notify_all();
  }
  void Help() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
      if (stopping_) return;
      Work(lock);
    }
  }

  Window windows_[kWindows];
  std::mutex mutex_;
  std::condition_variable work_;      // a window queued, or stopping
  std::condition_variable done_;      // a window rewritten
  std::deque<std::uint64_t> queued_;  // oldest first
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};

}  // namespace

// data.txt to data2.txt, block by block (normalize_chunk.h). A data.txt
// that cannot be opened reads as empty; one that cannot be read whole is a
// Read error; a data2.txt that cannot be created
// takes no output (handle -1). The byte files buffer both sides.
Status NormalizeInput(Context& ctx) {
  int in = ctx.files.Open("data.txt");
  (void)ctx.files.Erase("data2.txt");
  int out = ctx.files.Create("data2.txt");
  // For the progress row, a unit per block: the bytes of data.txt before
  // it, of all, as it is written out.
  const auto size = static_cast<std::int64_t>(ctx.files.Size(in));
  std::int64_t done = 0;

  Rewriter rewriter;
  std::uint64_t read = 0;     // windows read
  std::uint64_t written = 0;  // windows written out
  bool read_all = false;
  for (;;) {
    // Read ahead while a window is free (the one written out kWindows
    // windows before); a window that cannot be read to its end holds the
    // end of the file.
    if (!read_all && read < written + kWindows) {
      Window& w = rewriter.At(read);
      w.in.resize(kWindowSize);
      w.in.resize(ctx.files.Read(
          in, std::span<std::uint8_t>(
                  reinterpret_cast<std::uint8_t*>(w.in.data()), kWindowSize)));
      w.last = false;
      if (read > 0) {
        Window& before = rewriter.At(read - 1);
        before.next_opens_with_lf = OpensWithLf(
            std::string_view(w.in.data(), std::min(w.in.size(), kChunkSize)));
        rewriter.Queue(read - 1);
      }
      read_all = w.in.size() < kWindowSize;
      if (read_all) rewriter.Queue(read);
      ++read;
      continue;
    }
    rewriter.AwaitDone(written);
    Window& w = rewriter.At(written);
    RETURN_IF_ERROR(
        ctx.files.Write(out, std::string_view(w.out.data(), w.out.size())));
    const std::size_t blocks =
        w.last ? w.in.size() / kChunkSize + 1 : kWindowBlocks;
    for (std::size_t b = 0; b < blocks; ++b) {
      ctx.progress.Advance(
          "data.txt", done + static_cast<std::int64_t>(b * kChunkSize), size);
    }
    done += static_cast<std::int64_t>(w.in.size());
    bool last = w.last;
    ++written;
    if (last) break;
  }
  // A read that failed, or a data.txt cut, grown or replaced meanwhile,
  // would pass part of one file, or of two, for the export: Read error.
  RETURN_IF_ERROR(
      ctx.files.CheckReadWhole(in, static_cast<std::uint64_t>(done)));
  RETURN_IF_ERROR(ctx.files.Close(in));
  return ctx.files.Close(out);
}

}  // namespace wos
