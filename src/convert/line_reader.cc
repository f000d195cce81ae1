/*
 * Cuts lines out of one buffer that grows as needed. Next searches the unread bytes for a line end
 * and calls Fill for another piece when it finds none, until an empty read marks the end. Lines
 * point into that buffer, whose bytes Fill may move or reallocate, so they last only until the
 * next call.
 */
#include "convert/line_reader.h"

#include <cstring>

namespace convert {

core::Status LineReader::Fill() {
  if (start_ > 0) {
    std::memmove(buf_.data(), buf_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  if (buf_.size() - end_ < kPiece) buf_.resize(end_ + kPiece);
  std::size_t got = 0;
  RETURN_IF_ERROR(input_.Read(buf_.data() + end_, buf_.size() - end_, &got));
  if (got == 0) eof_ = true;
  end_ += got;
  return core::Status();
}

core::Status LineReader::Next(std::string_view* line, bool* more) {
  for (;;) {
    const char* base = buf_.data();
    const std::size_t p = FindLineEnd(base, start_ + scan_, end_);
    if (p < end_) {
      std::size_t stop = p + 1;
      if (base[p] == '\r') {
        // Leaves scan_ on the CR so that the search after Fill finds it again: "a\r" followed by
        // "\n" becomes one line of three bytes. Once eof_ is set, the CR ends the line alone.
        if (p + 1 == end_ && !eof_) {
          // The LF of a CR LF may be in the next piece.
          scan_ = p - start_;
          RETURN_IF_ERROR(Fill());
          continue;
        }
        if (p + 1 < end_ && base[p + 1] == '\n') stop = p + 2;
      }
      *line = std::string_view(base + start_, stop - start_);
      line_offset_ = consumed_;
      consumed_ += stop - start_;
      start_ = stop;
      scan_ = 0;
      ++line_number_;
      *more = true;
      return core::Status();
    }
    // Relative to start_, so it stays right when Fill moves the bytes, and a long line is not
    // searched again from its beginning.
    scan_ = end_ - start_;
    if (eof_) {
      if (start_ == end_) {
        *more = false;
        return core::Status();
      }
      *line = std::string_view(base + start_, end_ - start_);
      line_offset_ = consumed_;
      consumed_ += end_ - start_;
      start_ = end_;
      scan_ = 0;
      ++line_number_;
      *more = true;
      return core::Status();
    }
    RETURN_IF_ERROR(Fill());
  }
}

std::size_t FindLineEnd(const char* text, std::size_t from, std::size_t size) {
  if (from >= size) return size;
  const void* lf = std::memchr(text + from, '\n', size - from);
  const std::size_t stop =
      lf == nullptr ? size : static_cast<const char*>(lf) - text;
  // Searches only up to the LF: in "ab\rcd\n" stop is 5 and the CR at 2 is returned.
  const void* cr = std::memchr(text + from, '\r', stop - from);
  return cr == nullptr ? stop : static_cast<const char*>(cr) - text;
}

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

}  // namespace convert
