#include "tablestore/block_cache.h"

#include <algorithm>
#include <cstring>

#include "core/error_catalogue.h"

namespace tablestore {

BlockCache::BlockCache(core::File& file, std::string path,
                       std::uint64_t file_size, std::size_t max_blocks)
    : file_(file),
      path_(std::move(path)),
      disk_size_(file_size),
      size_(file_size),
      max_blocks_(std::max<std::size_t>(max_blocks, 1)) {}

Status BlockCache::Get(std::uint64_t number, Block** out) {
  if (number == last_number_) {
    last_block_->last_use = ++clock_;
    *out = last_block_;
    return Status();
  }
  auto it = blocks_.find(number);
  if (it == blocks_.end()) {
    Block block;
    // The evicted block's buffer is reused; what the file does not supply
    // is cleared only when read or written past (Fill).
    RETURN_IF_ERROR(MakeRoom(&block.bytes));
    block.bytes.resize(kBlockSize);
    std::uint64_t start = number * kBlockSize;
    std::size_t got = 0;
    if (start < disk_size_) {
      std::size_t want = static_cast<std::size_t>(
          std::min<std::uint64_t>(kBlockSize, disk_size_ - start));
      int error =
          file_.ReadAt(start, std::span(block.bytes.data(), want), &got);
      if (error != 0) return Status::Fail(core::errors::Read(path_, error));
    }
    block.filled = got;
    it = blocks_.emplace(number, std::move(block)).first;
  }
  it->second.last_use = ++clock_;
  last_number_ = number;
  last_block_ = &it->second;
  *out = &it->second;
  return Status();
}

void BlockCache::Fill(Block& block, std::size_t end) {
  if (end <= block.filled) return;
  std::memset(block.bytes.data() + block.filled, 0, end - block.filled);
  block.filled = end;
}

Status BlockCache::WriteBack(std::uint64_t number, Block& block) {
  if (block.dirty_end == block.dirty_begin) return Status();
  std::uint64_t start = number * kBlockSize + block.dirty_begin;
  int error = file_.WriteAt(start, std::span<const std::uint8_t>(
                                       block.bytes.data() + block.dirty_begin,
                                       block.dirty_end - block.dirty_begin));
  if (error != 0) {
    failed_ = true;
    failed_code_ = error;
    return Status::Fail(core::errors::Write(path_, error));
  }
  disk_size_ = std::max(disk_size_, number * kBlockSize + block.dirty_end);
  block.dirty_begin = block.dirty_end = 0;
  return Status();
}

Status BlockCache::MakeRoom(std::vector<std::uint8_t>* recycled) {
  if (blocks_.size() < max_blocks_) return Status();
  auto victim = blocks_.end();
  auto oldest = blocks_.end();  // dirty or not
  for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
    if (oldest == blocks_.end() ||
        it->second.last_use < oldest->second.last_use) {
      oldest = it;
    }
    if (it->second.dirty_end == it->second.dirty_begin) {
      if (victim == blocks_.end() ||
          it->second.last_use < victim->second.last_use) {
        victim = it;
      }
    }
  }
  if (victim == blocks_.end()) {
    // Everything is dirty: only the least recently used block goes out, so
    // that the blocks in use stay; a pass that changes a window of records
    // several times writes each once. Dirty blocks below it that lie past
    // the end of the file on disk go first, ascending, so that the file
    // never gets holes. For appends the oldest block is the lowest anyway.
    // After a failed write back the disk is taken to be full: nothing more
    // is written to make room, so that what room is left goes to the
    // in-place header writes of the close after Quit.
    if (failed_) return Status::Fail(core::errors::Write(path_, failed_code_));
    victim = oldest;
    for (auto it = blocks_.begin(); it != victim; ++it) {
      if (it->first * kBlockSize >= disk_size_) {
        RETURN_IF_ERROR(WriteBack(it->first, it->second));
      }
    }
    RETURN_IF_ERROR(WriteBack(victim->first, victim->second));
  }
  if (&victim->second == last_block_) {
    last_block_ = nullptr;
    last_number_ = UINT64_MAX;
  }
  *recycled = std::move(victim->second.bytes);
  blocks_.erase(victim);
  return Status();
}

Status BlockCache::Read(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    std::uint64_t at = offset + done;
    Block* block = nullptr;
    RETURN_IF_ERROR(Get(at / kBlockSize, &block));
    std::size_t in_block = static_cast<std::size_t>(at % kBlockSize);
    std::size_t n = std::min(out.size() - done, kBlockSize - in_block);
    Fill(*block, in_block + n);
    std::memcpy(out.data() + done, block->bytes.data() + in_block, n);
    done += n;
  }
  return Status();
}

Status BlockCache::Write(std::uint64_t offset,
                         std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    std::uint64_t at = offset + done;
    Block* block = nullptr;
    RETURN_IF_ERROR(Get(at / kBlockSize, &block));
    std::size_t in_block = static_cast<std::size_t>(at % kBlockSize);
    std::size_t n = std::min(data.size() - done, kBlockSize - in_block);
    Fill(*block, in_block);  // a gap below the write reads as zeros
    std::memcpy(block->bytes.data() + in_block, data.data() + done, n);
    block->filled = std::max(block->filled, in_block + n);
    if (block->dirty_end == block->dirty_begin) {
      block->dirty_begin = in_block;
      block->dirty_end = in_block + n;
    } else {
      block->dirty_begin = std::min(block->dirty_begin, in_block);
      block->dirty_end = std::max(block->dirty_end, in_block + n);
    }
    done += n;
  }
  size_ = std::max(size_, offset + data.size());
  return Status();
}

Status BlockCache::Flush() {
  for (auto& [number, block] : blocks_) {
    RETURN_IF_ERROR(WriteBack(number, block));
  }
  if (int error = file_.Flush()) {
    failed_ = true;
    failed_code_ = error;
    return Status::Fail(core::errors::Write(path_, error));
  }
  return Status();
}

Status BlockCache::Truncate(std::uint64_t size) {
  RETURN_IF_ERROR(Flush());
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    std::uint64_t start = it->first * kBlockSize;
    if (start >= size) {
      it = blocks_.erase(it);
    } else {
      if (start + kBlockSize > size) {
        std::size_t keep = static_cast<std::size_t>(size - start);
        it->second.filled = std::min(it->second.filled, keep);
      }
      ++it;
    }
  }
  last_block_ = nullptr;
  last_number_ = UINT64_MAX;
  if (disk_size_ != size) {
    int error = file_.Truncate(size);
    if (error != 0) return Status::Fail(core::errors::Write(path_, error));
    disk_size_ = size;
  }
  size_ = size;
  return Status();
}

void BlockCache::Discard() {
  blocks_.clear();
  last_block_ = nullptr;
  last_number_ = UINT64_MAX;
  size_ = disk_size_;
}

}  // namespace tablestore
