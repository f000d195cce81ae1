// The lines of an input, front to back, each with its line end: LF, CR LF
// or a CR alone, mixed as they come. Memory: the longest line and one
// piece of the input.
#ifndef AFFILNET_CONVERT_LINE_READER_H_
#define AFFILNET_CONVERT_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/input.h"
#include "core/status.h"

namespace convert {

class LineReader {
 public:
  explicit LineReader(Input& input) : input_(input) {}
  // The next line with its line end (the file's last line may have none),
  // valid until the next call; *more is false at the end of the input.
  core::Status Next(std::string_view* line, bool* more);
  // Of the line Next gave last: its number from 1 and its first byte's
  // offset in the input.
  std::uint64_t line_number() const { return line_number_; }
  std::uint64_t offset() const { return line_offset_; }

 private:
  core::Status Fill();

  static constexpr std::size_t kPiece = 1 << 20;
  Input& input_;
  std::string buf_;
  std::size_t start_ = 0;  // first byte not yet given out
  std::size_t end_ = 0;    // end of the bytes read
  std::size_t scan_ = 0;   // bytes from start_ known to hold no line end
  bool eof_ = false;
  std::uint64_t line_number_ = 0;
  std::uint64_t consumed_ = 0;  // input offset of buf_[start_]
  std::uint64_t line_offset_ = 0;
};

// The offset of the first CR or LF in text[from, size), or size: memchr
// for LF, then for a CR before it, both over memory at vector speed.
std::size_t FindLineEnd(const char* text, std::size_t from, std::size_t size);

// Drops the line end from a line that LineReader gave.
std::string_view WithoutLineEnd(std::string_view line);

}  // namespace convert

#endif  // AFFILNET_CONVERT_LINE_READER_H_
