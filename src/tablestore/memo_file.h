// One open memo file (.dbt): values appended at the next free block and
// read back up to their first 0x1A. See dbt_format.h for the bytes. The
// next free block is kept in memory and written into block 0 at Close;
// values go through a block cache, so a run of replaces is one sequential
// write. Every failure returns a DBFNTX error with the file name.
#ifndef AFFILNET_TABLESTORE_MEMO_FILE_H_
#define AFFILNET_TABLESTORE_MEMO_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/file_system.h"
#include "core/status.h"
#include "tablestore/block_cache.h"

namespace tablestore {

class MemoFile {
 public:
  // Creates (truncates) `path` holding only the header, next free block 1.
  // Fails with 1005 (create) or 1011.
  static Status Create(core::FileSystem& fs, const std::string& path,
                       std::unique_ptr<MemoFile>* out);
  // Opens `path` for exclusive use. Fails with 1002 (open) or 1010 (the
  // header block cannot be read).
  static Status Open(core::FileSystem& fs, const std::string& path,
                     std::unique_ptr<MemoFile>* out);
  ~MemoFile();

  const std::string& path() const { return path_; }
  std::uint32_t next_free() const { return next_free_; }

  // Appends `text` with two 0x1A at the next free block and returns that
  // block in *block; the empty text is block 0 and writes nothing.
  Status Write(std::string_view text, std::uint32_t* block);
  // Every byte from block * 512 up to the first 0x1A (or the end of the
  // file). Block 0 is the empty text. A block beyond the end of the file
  // is corruption (1012, no retry).
  Status Read(std::uint32_t block, std::string* out);

  // Writes the header when the next free block changed and flushes.
  Status Close();
  // After a failure that ends the run: writes the header with the next
  // free block past every value written (in place, so that a full disk
  // does not stop it), then flushes what it can. Asks nothing.
  void SaveHeaderAfterFailure();
  void CloseAfterFailure();

  // Replaces the whole contents with those of `source` (a packed copy),
  // and takes its next free block. Flushes both.
  Status CopyFrom(MemoFile& source);
  // Appends `text` with one 0x1A at the next free block (pack layout).
  Status AppendPacked(std::string_view text, std::uint32_t* block);

 private:
  MemoFile(std::unique_ptr<core::File> file, std::string path,
           std::uint64_t size);

  std::unique_ptr<core::File> file_;
  std::string path_;
  BlockCache cache_;
  std::uint32_t next_free_ = 1;
  bool header_due_ = false;
};

}  // namespace tablestore

#endif  // AFFILNET_TABLESTORE_MEMO_FILE_H_
