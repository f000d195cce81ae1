// A bounded write-back cache of fixed-size blocks over one file, so that
// record and memo reads and writes cost no system call each. Blocks are
// read whole on first use; writes stay in memory and reach the file when a
// block must make room, at Flush and at Truncate. Room is made from the
// least recently used block: a clean one when there is one, else the
// oldest dirty one, so that a block still in use is not written before
// its last change. Blocks past the end of the file on disk are written in
// ascending file order, so the file never gets holes: every byte below the
// end of the file was written by us or was there before.
//
// Each block remembers the one byte range written since it was last clean;
// only that range is written back, so bytes we never wrote are never
// written (a block beyond the end of the file is not padded out).
//
// Memory: at most max_blocks * block_size bytes.
#ifndef AFFILNET_TABLESTORE_BLOCK_CACHE_H_
#define AFFILNET_TABLESTORE_BLOCK_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/status.h"

namespace tablestore {

using core::Status;

class BlockCache {
 public:
  // 64 KiB blocks: one read or write call moves 300 records of 213 bytes.
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // `path` names the file in errors. `file_size` is its current length.
  BlockCache(core::File& file, std::string path, std::uint64_t file_size,
             std::size_t max_blocks);

  // Reads bytes at `offset`. Bytes that neither the file nor a write holds
  // read as 0. Fails with DBFNTX/1010 "Read error".
  Status Read(std::uint64_t offset, std::span<std::uint8_t> out);
  // Buffers a write. Fails only when making room fails (DBFNTX/1011).
  Status Write(std::uint64_t offset, std::span<const std::uint8_t> data);
  // Writes every dirty block, ascending, and waits for the file to finish
  // them (File::Flush). On a failure the blocks from the failed one on stay
  // dirty and DBFNTX/1011 "Write error" is returned.
  Status Flush();
  // Flushes, then cuts the file to `size` and forgets cached bytes beyond.
  Status Truncate(std::uint64_t size);
  // Forgets all cached blocks, written or not (after a failure that ends
  // the run, so that nothing more is attempted).
  void Discard();

  // A write back has failed (full disk, size limit, I/O error).
  bool failed() const { return failed_; }
  // Length the file has on disk, as far as this cache knows.
  std::uint64_t disk_size() const { return disk_size_; }
  // Length of the file as the cache sees it: on disk or written here.
  std::uint64_t size() const { return size_; }

 private:
  struct Block {
    std::vector<std::uint8_t> bytes;
    // Bytes below this hold what the file or a write gave, or zeros; the
    // rest is left from the buffer's last use until Fill clears it. A block
    // being appended to is then written once, not cleared first.
    std::size_t filled = 0;
    std::size_t dirty_begin = 0;
    std::size_t dirty_end = 0;  // == dirty_begin: clean
    std::uint64_t last_use = 0;
  };

  Status Get(std::uint64_t number, Block** out);
  // Clears the block's bytes from `filled` up to `end`, if any.
  static void Fill(Block& block, std::size_t end);
  Status WriteBack(std::uint64_t number, Block& block);
  // Evicts the least recently used clean block when the cache is full, or
  // writes back and evicts the least recently used dirty one when none is
  // clean, handing its buffer to `recycled`.
  Status MakeRoom(std::vector<std::uint8_t>* recycled);

  core::File& file_;
  std::string path_;
  std::uint64_t disk_size_;
  std::uint64_t size_;
  std::size_t max_blocks_;
  std::uint64_t clock_ = 0;
  bool failed_ = false;
  int failed_code_ = 0;  // the error of the last failed write back
  std::map<std::uint64_t, Block> blocks_;
  std::uint64_t last_number_ = UINT64_MAX;  // one-entry lookup shortcut
  Block* last_block_ = nullptr;
};

}  // namespace tablestore

#endif  // AFFILNET_TABLESTORE_BLOCK_CACHE_H_
