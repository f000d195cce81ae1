/*
 * Cuts input that arrives in blocks into lines ended by CR LF, where a line may span blocks. Feed
 * keeps only a pointer to the block, so its bytes must stay in place until Next returns false; the
 * unfinished line carries over to the next Feed. After the last block, Finish yields what is left.
 */
#include "tablestore/line_splitter.h"

#include <algorithm>
#include <cstring>

namespace tablestore {
namespace {

constexpr std::uint8_t kCr = '\r';
constexpr std::uint8_t kLf = '\n';
constexpr std::uint8_t kEndOfFile = 0x1A;

}  // namespace

LineSplitter::LineSplitter(std::size_t width) : width_(width) {
  line_.reserve(width);
}

void LineSplitter::Feed(std::span<const std::uint8_t> block, bool last) {
  bytes_ = block.data();
  end_ = block.size();
  if (last && end_ > 0 && bytes_[end_ - 1] == kEndOfFile) --end_;
  next_ = from_ = 0;
  block_start_ = true;
  block_done_ = false;
}

bool LineSplitter::Next() {
  // Cleared only now, so the caller can read the line after Next returned true.
  if (line_ended_) {
    line_.clear();
    line_size_ = 0;
    line_ended_ = false;
  }
  if (block_done_) return false;
  if (block_start_) {
    block_start_ = false;
    // A CR that ended the block before is a line end if this one opens
    // with LF.
    if (cr_pending_ && end_ > 0) {
      cr_pending_ = false;
      if (bytes_[0] == kLf) {
        next_ = from_ = 1;
        line_ended_ = true;
        return true;
      }
      Add(&kCr, 1);
    }
  }
  for (;;) {
    const void* found = std::memchr(bytes_ + next_, kCr, end_ - next_);
    if (found == nullptr) {
      Add(bytes_ + from_, end_ - from_);
      block_done_ = true;
      return false;
    }
    const std::size_t cr = static_cast<std::size_t>(
        static_cast<const std::uint8_t*>(found) - bytes_);
    // Whether this CR ends the line depends on the next block's first byte, so it is held back.
    if (cr + 1 == end_) {
      Add(bytes_ + from_, cr - from_);
      cr_pending_ = true;
      block_done_ = true;
      return false;
    }
    next_ = cr + 1;
    // A lone CR is data: from_ stays put, so "a\rb\r\n" gives "a\rb".
    if (bytes_[next_] != kLf) continue;
    Add(bytes_ + from_, cr - from_);
    next_ = from_ = cr + 2;
    line_ended_ = true;
    return true;
  }
}

bool LineSplitter::Finish() {
  if (line_ended_) {
    line_.clear();
    line_size_ = 0;
  }
  if (cr_pending_) Add(&kCr, 1);
  cr_pending_ = false;
  line_ended_ = true;
  return line_size_ > 0;
}

void LineSplitter::Add(const std::uint8_t* bytes, std::size_t n) {
  if (line_.size() < width_) {
    line_.append(reinterpret_cast<const char*>(bytes),
                 std::min(n, width_ - line_.size()));
  }
  // Counts cut bytes too: width 3 and "abcde" store "abc", size 5.
  line_size_ += n;
}

}  // namespace tablestore
