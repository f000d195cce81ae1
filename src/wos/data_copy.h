// A compact copy of the tagged-line table `data`, made while the table is
// written and read by the walks over `data` instead of the table. A row of
// `data` takes 214 bytes, most of them the blanks that fill its text; the
// copy keeps each row's tag and its text without the trailing blanks,
// about a fifth of the bytes, and is read front to back without the work
// areas. The table stays what users open; the copy lives in a file
// without a name, handed on under kDataCopyKey (stage::Context::unnamed)
// with the number of rows it holds as its items, and only ever speeds a
// walk up: where it cannot be made or read, the walk reads the table.
//
// Layout: the rows in table order, one after another, nothing else.
//
//   +-------+-------+-------+-------+---------------------+
//   |       tag (3 bytes)   |   n   |  text (n bytes)     |
//   +-------+-------+-------+-------+---------------------+
//
// tag: the `fieldn` value as stored; n: the length of the `data` value
// without trailing blanks (the field has at most 255 bytes).
#ifndef AFFILNET_WOS_DATA_COPY_H_
#define AFFILNET_WOS_DATA_COPY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stage/context.h"

namespace wos {

inline constexpr std::size_t kCopyTagWidth = 3;
inline constexpr std::size_t kCopyMaxText = 255;
inline constexpr std::string_view kDataCopyKey = "data";

// The copy handed on in ctx; null when there is none.
const stage::Context::UnnamedFile* FindDataCopy(const stage::Context& ctx);
// Drops the copy handed on in ctx, and with it the room it takes on the
// disk.
void DropDataCopy(stage::Context& ctx);

// Makes the copy, row by row, and hands it on in ctx (kDataCopyKey).
class DataCopyWriter {
 public:
  // Starts a copy in an anonymous file of ctx.fs; none where the file
  // system has none. A copy already handed on is dropped.
  explicit DataCopyWriter(stage::Context& ctx);
  // Adds the next row: its `fieldn` and `data` values as stored. A value
  // of another width, or a failed write, gives the copy up.
  void Add(std::string_view tag, std::string_view text);
  // Hands the copy on, when it holds every row added.
  void Finish();

 private:
  void Write();  // the buffered rows, to the file

  stage::Context& ctx_;
  std::unique_ptr<core::File> file_;  // null once given up
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;    // bytes of buffer_ that hold rows
  std::uint64_t size_ = 0;  // written to the file
  std::int64_t rows_ = 0;
};

// Reads the rows of a copy front to back, with a way back to rows read
// before.
class DataCopyReader {
 public:
  // Reads the `size` bytes of `file`, giving texts blank-filled to `width`.
  DataCopyReader(core::File& file, std::uint64_t size, std::size_t width);

  // Reads the row at `offset` (0 or where a row read before ends). False
  // when it cannot be read: past the end, a failed read, a row that does
  // not fit the layout.
  bool ReadAt(std::uint64_t offset);
  // Makes the tag and text all blanks, as a table's fields read at its end.
  void Blank();
  // Of the row read last.
  std::string_view tag() const { return {tag_, kCopyTagWidth}; }
  // Made on the first call for a row: most rows of a walk are passed over
  // by their tag alone.
  std::string_view text() const;
  // The text as stored, without the trailing blanks; valid until the next
  // ReadAt or Blank.
  std::string_view stored_text() const {
    return {reinterpret_cast<const char*>(row_text_), row_length_};
  }
  std::uint64_t end() const { return end_; }  // where the next row starts

 private:
  core::File& file_;
  const std::uint64_t size_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t buffer_start_ = 0;  // file offset of buffer_[0]
  std::size_t buffered_ = 0;        // bytes of buffer_ that hold the file
  char tag_[kCopyTagWidth] = {' ', ' ', ' '};
  // The row's text in buffer_; text_ once made from it, blank from
  // text_length_ on.
  const std::uint8_t* row_text_ = nullptr;
  std::size_t row_length_ = 0;
  mutable std::string text_;
  mutable std::size_t text_length_ = 0;
  mutable bool text_ready_ = true;
  std::uint64_t end_ = 0;
};

}  // namespace wos

#endif  // AFFILNET_WOS_DATA_COPY_H_
