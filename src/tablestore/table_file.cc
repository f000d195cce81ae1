/*
 * Keeps one table file open: a header area, records of equal length behind it and an end mark,
 * read and written through a block cache. Create and Open settle the header length, record length
 * and fields from which record positions are computed. Appending a record or setting the count
 * only marks the header as due; WriteHeader later brings the stored count, end mark and file size
 * into line, and Close runs it when needed. CloseAfterFailure is the other way to end: it works on
 * the file directly and keeps only records that are whole there.
 */
#include "tablestore/table_file.h"

#include <algorithm>
#include <array>

#include "core/date.h"
#include "core/error_catalogue.h"
#include "text/text.h"

namespace tablestore {
namespace {

// 64 blocks of 64 KiB: 4 MiB per open table.

dbf::Header TodayHeader() {
  // Sets the date alone; callers must fill in version, count and lengths before encoding.
  dbf::Header h;
  core::Date today = core::Today();
  h.year = today.year;
  h.month = today.month;
  h.day = today.day;
  return h;
}

}  // namespace

// The name after the last slash, up to its first dot, in upper case: data/orders.old.dbf gives
// ORDERS.
std::string AliasOf(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  std::string_view base =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = base.find('.');
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  return text::Upper(base);
}

TableFile::TableFile(std::unique_ptr<core::File> file, std::string path)
    : file_(std::move(file)), path_(std::move(path)) {}

// Writes no header that is still due: Close or CloseAfterFailure has to run first.
TableFile::~TableFile() = default;

Status TableFile::Create(core::FileSystem& fs, const std::string& path,
                         std::vector<dbf::FieldDescriptor> fields,
                         std::unique_ptr<TableFile>* out,
                         std::size_t cache_blocks) {
  std::unique_ptr<core::File> file;
  if (int error = fs.Create(path, &file)) {
    return Status::Fail(core::errors::TableCreate(path, error));
  }
  std::unique_ptr<TableFile> table(new TableFile(std::move(file), path));
  // Byte 0 of a record is the deletion flag, so widths 10 and 5 get offsets 1 and 11, and the
  // final offset, 16, is the record length.
  int offset = 1;
  for (dbf::FieldDescriptor& f : fields) {
    f.offset = offset;
    offset += f.width;
    if (f.type == dbf::kMemo) table->has_memo_ = true;
  }
  table->fields_ = std::move(fields);
  table->header_length_ = dbf::HeaderLength(table->fields_.size());
  table->record_length_ = static_cast<std::size_t>(offset);
  table->cache_blocks_ = cache_blocks;
  // The cache starts with size 0, which makes WriteHeader write the descriptors too.
  table->cache_ =
      std::make_unique<BlockCache>(*table->file_, path, 0, cache_blocks);
  RETURN_IF_ERROR(table->WriteHeader());
  *out = std::move(table);
  return Status();
}

Status TableFile::Open(core::FileSystem& fs, const std::string& path,
                       std::unique_ptr<TableFile>* out,
                       std::size_t cache_blocks) {
  std::unique_ptr<core::File> file;
  if (int error = fs.Open(path, core::OpenMode::kReadWriteExclusive, &file)) {
    return Status::Fail(core::errors::TableOpen(path, error));
  }
  std::uint64_t size = 0;
  if (int error = file->Size(&size)) {
    return Status::Fail(core::errors::Read(path, error));
  }
  std::array<std::uint8_t, dbf::kHeaderSize> head{};
  std::size_t got = 0;
  if (int error = file->ReadAt(0, head, &got)) {
    return Status::Fail(core::errors::Read(path, error));
  }
  if (got < head.size()) return Status::Fail(core::errors::Read(path, 0));
  std::unique_ptr<TableFile> table(new TableFile(std::move(file), path));
  if (!dbf::DecodeHeader(head, &table->header_)) {
    return Status::Fail(core::errors::Corrupt(path, /*can_retry=*/true));
  }
  table->header_length_ = table->header_.header_length;
  table->record_length_ = table->header_.record_length;
  if (size < table->header_length_) {
    return Status::Fail(core::errors::Corrupt(path, /*can_retry=*/true));
  }
  std::vector<std::uint8_t> area(table->header_length_ - dbf::kHeaderSize);
  if (int error = table->file_->ReadAt(dbf::kHeaderSize, area, &got)) {
    return Status::Fail(core::errors::Read(path, error));
  }
  if (got < area.size()) {
    return Status::Fail(core::errors::Corrupt(path, /*can_retry=*/true));
  }
  std::size_t end;
  if (!dbf::DecodeDescriptors(area, &table->fields_, &end)) {
    return Status::Fail(core::errors::Corrupt(path, /*can_retry=*/false));
  }
  // Field offsets index the record buffer: a record length that does not
  // cover the fields would read past it.
  if (static_cast<std::size_t>(dbf::RecordLengthOf(table->fields_)) !=
      table->record_length_) {
    return Status::Fail(core::errors::Corrupt(path, /*can_retry=*/false));
  }
  table->has_memo_ = table->header_.version == dbf::kVersionWithMemo;
  std::uint64_t body = size - table->header_length_;
  // The count comes from the file's size, not from the header, and the division drops a partial
  // record and the end mark: 33 bytes of 16-byte records are 2 records.
  std::uint64_t count = body / table->record_length_;
  // A one-byte record is only its deletion flag; never count the end mark.
  if (table->record_length_ == 1 && count > 0) {
    std::uint8_t last = 0;
    if (table->file_->ReadAt(size - 1, std::span(&last, 1), &got) == 0 &&
        got == 1 && last == dbf::kEndOfFile) {
      --count;
    }
  }
  table->record_count_ = static_cast<std::int64_t>(count);
  table->cache_blocks_ = cache_blocks;
  table->cache_ =
      std::make_unique<BlockCache>(*table->file_, path, size, cache_blocks);
  *out = std::move(table);
  return Status();
}

// As many records as fit in half the cache, and at least 1, so that a walk by windows advances
// even when a record is larger than that.
std::int64_t TableFile::window_records() const {
  const std::size_t window_bytes = cache_blocks_ * BlockCache::kBlockSize / 2;
  return static_cast<std::int64_t>(
      std::max<std::size_t>(1, window_bytes / record_length_));
}

// Records count from 1: with a header of 130 bytes and records of 16, record 3 starts at 130 + 2 *
// 16 = 162. The number is not checked against the count, and `out` needs room for record_length_
// bytes.
Status TableFile::ReadRecord(std::int64_t record, std::uint8_t* out) {
  std::uint64_t offset =
      header_length_ + static_cast<std::uint64_t>(record - 1) * record_length_;
  return cache_->Read(offset, std::span(out, record_length_));
}

Status TableFile::WriteRecord(std::int64_t record, const std::uint8_t* in) {
  std::uint64_t offset =
      header_length_ + static_cast<std::uint64_t>(record - 1) * record_length_;
  RETURN_IF_ERROR(cache_->Write(offset, std::span(in, record_length_)));
  ++changes_;
  // A new record lands on the old end mark, so the header is due until WriteHeader sets a new
  // mark. Append one number at a time: a jump would count the records skipped as well.
  if (record > record_count_) {
    record_count_ = record;
    header_due_ = true;
  }
  return Status();
}

// Changes only the number; records beyond a lowered count are cut off when WriteHeader truncates
// the file.
void TableFile::SetRecordCount(std::int64_t count) {
  ++changes_;
  record_count_ = count;
  header_due_ = true;
}

Status TableFile::WriteHeader() {
  dbf::Header h = TodayHeader();
  h.version = has_memo_ ? dbf::kVersionWithMemo : dbf::kVersionPlain;
  h.record_count = static_cast<std::uint32_t>(record_count_);
  h.header_length = static_cast<std::uint16_t>(header_length_);
  h.record_length = static_cast<std::uint16_t>(record_length_);
  std::vector<std::uint8_t> bytes;
  // Descriptors are written once, while the file is shorter than its header area; later calls
  // replace only the fixed part in front of them.
  if (cache_->size() < header_length_) {
    bytes = dbf::EncodeHeaderArea(h, fields_);
  } else {
    bytes.resize(dbf::kHeaderSize);
    dbf::EncodeHeader(h, std::span<std::uint8_t, dbf::kHeaderSize>(
                             bytes.data(), dbf::kHeaderSize));
  }
  RETURN_IF_ERROR(cache_->Write(0, bytes));
  std::uint64_t end =
      header_length_ +
      static_cast<std::uint64_t>(record_count_) * record_length_;
  std::uint8_t eof = dbf::kEndOfFile;
  RETURN_IF_ERROR(cache_->Write(end, std::span(&eof, 1)));
  RETURN_IF_ERROR(cache_->Truncate(end + 1));
  // Reached only when all writes succeeded, so after a failure the header stays due.
  header_ = h;
  header_due_ = false;
  return Status();
}

Status TableFile::Close() {
  if (header_due_) return WriteHeader();
  return cache_->Flush();
}

void TableFile::CloseAfterFailure() {
  // After a failed write the disk is taken to be full: writing more
  // records would only cut one short, so they are given up.
  bool flushed = !cache_->failed() && cache_->Flush().ok();
  cache_->Discard();
  if (flushed && !header_due_) return;
  std::uint64_t size = 0;
  if (file_->Size(&size) != 0 || size < header_length_) return;
  // Counts only records that lie whole in the file, since those given up with the cache may never
  // have reached it.
  std::int64_t keep = std::min<std::int64_t>(
      record_count_,
      static_cast<std::int64_t>((size - header_length_) / record_length_));
  if (!header_due_ && keep == record_count_) return;
  // The end mark may need one byte more than a full disk gives. Each failure gives up one record,
  // so with 5 kept the next try puts the mark on the first byte of record 5, inside the file.
  for (;;) {
    std::uint64_t end =
        header_length_ + static_cast<std::uint64_t>(keep) * record_length_;
    std::uint8_t eof = dbf::kEndOfFile;
    if (file_->WriteAt(end, std::span(&eof, 1)) == 0) {
      (void)file_->Truncate(end + 1);
      break;
    }
    if (keep == 0) return;
    --keep;
  }
  record_count_ = keep;
  dbf::Header h = TodayHeader();
  h.version = has_memo_ ? dbf::kVersionWithMemo : dbf::kVersionPlain;
  h.record_count = static_cast<std::uint32_t>(keep);
  h.header_length = static_cast<std::uint16_t>(header_length_);
  h.record_length = static_cast<std::uint16_t>(record_length_);
  std::array<std::uint8_t, dbf::kHeaderSize> bytes{};
  // Comes after the mark is in place and overwrites existing bytes, so the file need not grow.
  dbf::EncodeHeader(h, bytes);
  (void)file_->WriteAt(0, bytes);
  header_due_ = false;
}

}  // namespace tablestore
