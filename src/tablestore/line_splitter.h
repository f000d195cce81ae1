// Splits a fixed-width text file into its lines as its blocks are read.
// Only CR LF ends a line: a CR before any other byte, and an LF after any
// other byte, belong to the line, and a CR LF may fall across two blocks.
// A 0x1A that is the file's last byte is not part of it. Of each line only
// the first `width` bytes are kept (the columns a record holds); the rest
// is counted, so that a last line without CR LF is a line when it has any
// byte at all.
//
//   LineSplitter lines(width);
//   for each block:  lines.Feed(block, is_last);
//                    while (lines.Next()) use(lines.line());
//   at the end:      if (lines.Finish()) use(lines.line());
#ifndef AFFILNET_TABLESTORE_LINE_SPLITTER_H_
#define AFFILNET_TABLESTORE_LINE_SPLITTER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tablestore {

class LineSplitter {
 public:
  explicit LineSplitter(std::size_t width);

  // Takes the next block of the file, which must stay as it is until Next
  // returns false; `last`: the block ends the file.
  void Feed(std::span<const std::uint8_t> block, bool last);
  // True when one more line ends in the block fed: line() holds its first
  // `width` bytes until the next call. False when the block holds no more
  // line end; its bytes after the last one go on into the next block.
  bool Next();
  // After the last block: true when the file ends in a line without CR LF
  // (line() holds it).
  bool Finish();
  const std::string& line() const { return line_; }

 private:
  void Add(const std::uint8_t* bytes, std::size_t n);

  const std::size_t width_;
  std::string line_;             // the first width_ bytes of the line
  std::uint64_t line_size_ = 0;  // all its bytes so far
  bool line_ended_ = false;      // line_ is a line handed out: clear it first
  const std::uint8_t* bytes_ = nullptr;
  std::size_t end_ = 0;       // of the block's bytes that belong to the file
  std::size_t next_ = 0;      // where the search for the next CR goes on
  std::size_t from_ = 0;      // the first byte of the line not yet added
  bool block_start_ = false;  // Next has not looked at the block yet
  bool block_done_ = true;    // every byte of the block is added
  bool cr_pending_ = false;   // the previous block ended in a CR
};

}  // namespace tablestore

#endif  // AFFILNET_TABLESTORE_LINE_SPLITTER_H_
