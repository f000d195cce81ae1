#include "wos/data_copy.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

#include "text/text.h"

namespace wos {
namespace {

// Rows are written and read in pieces of this size: one system call moves
// thousands of rows, and a file read front to back is read ahead.
constexpr std::size_t kPiece = 256 * 1024;
constexpr std::size_t kMaxRow = kCopyTagWidth + 1 + kCopyMaxText;

}  // namespace

const stage::Context::UnnamedFile* FindDataCopy(const stage::Context& ctx) {
  const auto found = ctx.unnamed.find(kDataCopyKey);
  return found == ctx.unnamed.end() || found->second.file == nullptr
             ? nullptr
             : &found->second;
}

void DropDataCopy(stage::Context& ctx) {
  const auto found = ctx.unnamed.find(kDataCopyKey);
  if (found != ctx.unnamed.end()) ctx.unnamed.erase(found);
}

DataCopyWriter::DataCopyWriter(stage::Context& ctx) : ctx_(ctx) {
  DropDataCopy(ctx_);
  if (ctx_.fs.CreateAnonymous(&file_) != 0) file_.reset();
  if (file_ != nullptr) buffer_.resize(kPiece + kMaxRow);
}

void DataCopyWriter::Add(std::string_view tag, std::string_view text) {
  if (file_ == nullptr) return;
  if (tag.size() != kCopyTagWidth || text.size() > kCopyMaxText) {
    file_.reset();
    return;
  }
  const std::size_t n = text::Trim(text).size();
  // The buffer has room for a whole row past kPiece.
  std::uint8_t* row = buffer_.data() + used_;
  std::memcpy(row, tag.data(), kCopyTagWidth);
  row[kCopyTagWidth] = static_cast<std::uint8_t>(n);
  std::memcpy(row + kCopyTagWidth + 1, text.data(), n);
  used_ += kCopyTagWidth + 1 + n;
  ++rows_;
  if (used_ >= kPiece) Write();
}

void DataCopyWriter::Write() {
  if (file_->WriteAt(size_, std::span(buffer_.data(), used_)) != 0) {
    file_.reset();
    return;
  }
  size_ += used_;
  used_ = 0;
}

void DataCopyWriter::Finish() {
  if (file_ == nullptr) return;
  if (used_ > 0) Write();
  if (file_ == nullptr || file_->Flush() != 0) return;
  ctx_.unnamed.insert_or_assign(
      std::string(kDataCopyKey),
      stage::Context::UnnamedFile{std::move(file_), size_, rows_});
}

DataCopyReader::DataCopyReader(core::File& file, std::uint64_t size,
                               std::size_t width)
    : file_(file), size_(size), buffer_(kPiece), text_(width, ' ') {}

bool DataCopyReader::ReadAt(std::uint64_t offset) {
  if (offset >= size_) return false;
  if (offset < buffer_start_ || offset > buffer_start_ + buffered_) {
    // Elsewhere: the buffer starts anew at the row.
    buffer_start_ = offset;
    buffered_ = 0;
  }
  std::size_t in = static_cast<std::size_t>(offset - buffer_start_);
  const std::size_t row_max = static_cast<std::size_t>(
      std::min<std::uint64_t>(kMaxRow, size_ - offset));
  if (in + row_max > buffered_) {
    // The row may run past what is buffered: what is left moves to the
    // front and the buffer fills on from where it ended, so that the file
    // is read front to back in one run (and so read ahead).
    std::memmove(buffer_.data(), buffer_.data() + in, buffered_ - in);
    buffered_ -= in;
    buffer_start_ = offset;
    in = 0;
    const std::uint64_t from = buffer_start_ + buffered_;
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(buffer_.size() - buffered_, size_ - from));
    std::size_t got = 0;
    if (file_.ReadAt(from, std::span(buffer_.data() + buffered_, want), &got) !=
            0 ||
        got != want) {
      return false;
    }
    buffered_ += got;
  }
  const std::uint8_t* row = buffer_.data() + in;
  const std::size_t left = buffered_ - in;
  if (left < kCopyTagWidth + 1) return false;
  const std::size_t n = row[kCopyTagWidth];
  if (n > text_.size() || left < kCopyTagWidth + 1 + n) return false;
  std::memcpy(tag_, row, kCopyTagWidth);
  row_text_ = row + kCopyTagWidth + 1;
  row_length_ = n;
  text_ready_ = false;
  end_ = offset + kCopyTagWidth + 1 + n;
  return true;
}

std::string_view DataCopyReader::text() const {
  if (!text_ready_) {
    // Blanks after the text: only where the text before it reached.
    std::memcpy(text_.data(), row_text_, row_length_);
    if (row_length_ < text_length_) {
      std::memset(text_.data() + row_length_, ' ', text_length_ - row_length_);
    }
    text_length_ = row_length_;
    text_ready_ = true;
  }
  return text_;
}

void DataCopyReader::Blank() {
  std::fill(std::begin(tag_), std::end(tag_), ' ');
  std::fill(text_.begin(), text_.end(), ' ');
  text_length_ = row_length_ = 0;
  text_ready_ = true;
}

}  // namespace wos
