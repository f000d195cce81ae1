// One open table file (.dbf): its header and field list, and records read
// and written through a block cache. The record count and the end-of-file
// byte live in memory while records are appended; WriteHeader puts both on
// disk (with today's date) and cuts the file after the 0x1A. See
// dbf_format.h for the bytes.
//
// Every failure returns a Status carrying a DBFNTX error with the file name;
// the caller hands it to the error report.
#ifndef AFFILNET_TABLESTORE_TABLE_FILE_H_
#define AFFILNET_TABLESTORE_TABLE_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/file_name.h"
#include "core/file_system.h"
#include "core/status.h"
#include "tablestore/block_cache.h"
#include "tablestore/dbf_format.h"

namespace tablestore {

class TableFile {
 public:
  // Blocks of BlockCache::kBlockSize the table's cache holds by default.
  static constexpr std::size_t kCacheBlocks = 64;

  // Creates (truncates) `path` with `fields` (names upper case, widths
  // checked by the caller) and writes the empty table: header with today's
  // date, descriptors, 0x0D 0x00, 0x1A. Fails with 1004 (create) or 1011.
  static Status Create(core::FileSystem& fs, const std::string& path,
                       std::vector<dbf::FieldDescriptor> fields,
                       std::unique_ptr<TableFile>* out,
                       std::size_t cache_blocks = kCacheBlocks);
  // Opens `path` for exclusive use; reads header and descriptors; the record
  // count comes from the file length. Fails with 1001 (open), 1010 (header
  // cut short), 1012 (version byte, descriptors cut short: retry allowed;
  // unknown type letter: no retry).
  static Status Open(core::FileSystem& fs, const std::string& path,
                     std::unique_ptr<TableFile>* out,
                     std::size_t cache_blocks = kCacheBlocks);
  ~TableFile();

  const std::string& path() const { return path_; }
  const std::vector<dbf::FieldDescriptor>& fields() const { return fields_; }
  bool has_memo() const { return has_memo_; }
  std::size_t record_length() const { return record_length_; }
  std::size_t header_length() const { return header_length_; }
  std::int64_t record_count() const { return record_count_; }
  // How many consecutive records half the block cache holds: a window of
  // records that several passes can change while it stays cached.
  std::int64_t window_records() const;
  // Record writes and count changes since the file was opened or made:
  // while it stays 0, the records are as the file held them then.
  std::uint64_t changes() const { return changes_; }
  // The header date as last read or written.
  const dbf::Header& header() const { return header_; }

  // REQUIRES: 1 <= record <= record_count(); out holds record_length().
  Status ReadRecord(std::int64_t record, std::uint8_t* out);
  // REQUIRES: 1 <= record <= record_count() + 1; writing record_count() + 1
  // appends it (the header becomes due).
  Status WriteRecord(std::int64_t record, const std::uint8_t* in);
  // Sets the record count (after a pack moved records down) and makes the
  // header due.
  void SetRecordCount(std::int64_t count);
  // Header with today's date and the count, 0x1A after the last record,
  // file cut after it, everything flushed.
  Status WriteHeader();
  // Writes the header when records were appended or the count changed,
  // then flushes every cached block.
  Status Close();

  // After a failure that ends the run: writes what can still be written and
  // leaves the file consistent: only records wholly on disk, a header
  // counting them, a 0x1A after them. Never asks anything.
  void CloseAfterFailure();

 private:
  TableFile(std::unique_ptr<core::File> file, std::string path);

  std::unique_ptr<core::File> file_;
  std::string path_;
  std::unique_ptr<BlockCache> cache_;
  std::vector<dbf::FieldDescriptor> fields_;
  dbf::Header header_;
  bool has_memo_ = false;
  std::size_t header_length_ = 0;
  std::size_t record_length_ = 0;
  std::int64_t record_count_ = 0;
  bool header_due_ = false;
  std::uint64_t changes_ = 0;
  std::size_t cache_blocks_ = kCacheBlocks;
};

// The table file name: `name` with ".dbf" added when it has no extension.
inline std::string TablePath(std::string_view name) {
  return core::WithExtensionIfNone(name, ".dbf");
}
// "CS" for "cs.dbf" or "dir/cs.dbf".
std::string AliasOf(std::string_view path);

}  // namespace tablestore

#endif  // AFFILNET_TABLESTORE_TABLE_FILE_H_
