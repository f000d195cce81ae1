/*
 * Stores texts in a file addressed by blocks, appending each at a free-block counter kept in
 * memory and finding it again by its block number alone. Open takes the counter from the header
 * and checks it against the file size; each append moves it on and marks the header as due. Values
 * go through the block cache, so an owner has to finish with Close, or with CloseAfterFailure when
 * the run breaks off, before the file and its header agree.
 */
#include "tablestore/memo_file.h"

#include <algorithm>
#include <array>

#include "core/error_catalogue.h"
#include "tablestore/dbt_format.h"

namespace tablestore {
namespace {

// 16 blocks of 64 KiB: 1 MiB per open memo file.
constexpr std::size_t kMemoCacheBlocks = 16;

// Rounds up to whole 512-byte blocks: 0 gives 0, 512 gives 1 and 513 gives 2.
std::uint32_t BlocksCovering(std::uint64_t size) {
  return static_cast<std::uint32_t>((size + dbt::kBlockSize - 1) /
                                    dbt::kBlockSize);
}

}  // namespace

// Members are initialised in the order the class declares them, so file_ and path_ are already set
// when cache_ takes them. Declaring cache_ earlier would dereference a null file.
MemoFile::MemoFile(std::unique_ptr<core::File> file, std::string path,
                   std::uint64_t size)
    : file_(std::move(file)),
      path_(std::move(path)),
      cache_(*file_, path_, size, kMemoCacheBlocks) {}

MemoFile::~MemoFile() = default;

Status MemoFile::Create(core::FileSystem& fs, const std::string& path,
                        std::unique_ptr<MemoFile>* out) {
  std::unique_ptr<core::File> file;
  if (int error = fs.Create(path, &file)) {
    return Status::Fail(core::errors::MemoCreate(path, error));
  }
  std::unique_ptr<MemoFile> memo(new MemoFile(std::move(file), path, 0));
  std::array<std::uint8_t, dbt::kHeaderSize> header{};
  dbt::EncodeHeader(dbt::Header{dbt::kFirstValueBlock}, header);
  RETURN_IF_ERROR(memo->cache_.Write(0, header));
  RETURN_IF_ERROR(memo->cache_.Flush());
  *out = std::move(memo);
  return Status();
}

Status MemoFile::Open(core::FileSystem& fs, const std::string& path,
                      std::unique_ptr<MemoFile>* out) {
  std::unique_ptr<core::File> file;
  if (int error = fs.Open(path, core::OpenMode::kReadWriteExclusive, &file)) {
    return Status::Fail(core::errors::MemoOpen(path, error));
  }
  std::uint64_t size = 0;
  if (int error = file->Size(&size)) {
    return Status::Fail(core::errors::Read(path, error));
  }
  std::array<std::uint8_t, dbt::kHeaderSize> header{};
  std::size_t got = 0;
  if (int error = file->ReadAt(0, header, &got)) {
    return Status::Fail(core::errors::Read(path, error));
  }
  // A file shorter than the header reads without a system error, so the failure carries code 0.
  if (got < header.size()) return Status::Fail(core::errors::Read(path, 0));
  dbt::Header h;
  dbt::DecodeHeader(header, &h);
  std::unique_ptr<MemoFile> memo(new MemoFile(std::move(file), path, size));
  // The next free block lies at the end of the file, or one block before
  // it when the last block holds only the spilled second terminator of a
  // value of 511 bytes (mod 512), which the next value overwrites. A damaged
  // header pointing inside the values would let new values overwrite old
  // ones; one pointing far past the end would leave a gap of any size.
  // Both are taken back to the end of the file.
  std::uint32_t covered = std::max(BlocksCovering(size), dbt::kFirstValueBlock);
  // A 511-byte value in block 1 puts its terminators at bytes 1023 and 1024, so the size is 1025
  // and covered is 3. The remainder is 1, lowest becomes 2, and a header saying 2 or 3 stands
  // while 9 is taken back to 3.
  std::uint32_t lowest = covered;
  if (size % dbt::kBlockSize == 1 && covered > dbt::kFirstValueBlock) --lowest;
  memo->next_free_ = std::clamp(h.next_free, lowest, covered);
  memo->header_due_ = memo->next_free_ != h.next_free;
  *out = std::move(memo);
  return Status();
}

Status MemoFile::Write(std::string_view text, std::uint32_t* block) {
  *block = 0;
  // Block 0 holds the header, which leaves reference 0 free to mean "no text".
  if (text.empty()) return Status();
  // Widened before multiplying, because block 8388608 already starts at 4 GiB, beyond 32 bits.
  std::uint64_t offset = std::uint64_t{next_free_} * dbt::kBlockSize;
  RETURN_IF_ERROR(cache_.Write(
      offset, std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                        text.size())));
  std::array<std::uint8_t, dbt::kTerminatorSize> end{dbt::kTerminator,
                                                     dbt::kTerminator};
  RETURN_IF_ERROR(cache_.Write(offset + text.size(), end));
  *block = next_free_;
  // The counter moves only after both writes succeed, so a repeated call after a failure starts at
  // the same block.
  next_free_ += static_cast<std::uint32_t>(dbt::BlocksFor(text.size()));
  header_due_ = true;
  return Status();
}

Status MemoFile::AppendPacked(std::string_view text, std::uint32_t* block) {
  std::uint64_t offset = std::uint64_t{next_free_} * dbt::kBlockSize;
  RETURN_IF_ERROR(cache_.Write(
      offset, std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                        text.size())));
  std::uint8_t end = dbt::kTerminator;
  RETURN_IF_ERROR(cache_.Write(offset + text.size(), std::span(&end, 1)));
  *block = next_free_;
  // Counts the single terminator: from block 1, 511 bytes end at 1024 and the next free block is
  // 2, while 512 bytes end at 1025 and it is 3.
  next_free_ = BlocksCovering(offset + text.size() + 1);
  header_due_ = true;
  return Status();
}

Status MemoFile::Read(std::uint32_t block, std::string* out) {
  out->clear();
  if (block == 0) return Status();
  std::uint64_t offset = std::uint64_t{block} * dbt::kBlockSize;
  std::uint64_t size = cache_.size();
  if (offset >= size) {
    return Status::Fail(core::errors::Corrupt(path_, /*can_retry=*/false));
  }
  std::array<std::uint8_t, dbt::kBlockSize> piece{};
  // Goes block by block, so a text of 600 bytes takes two passes: 512 bytes, then 88 and the
  // terminator.
  while (offset < size) {
    std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(piece.size(), size - offset));
    RETURN_IF_ERROR(cache_.Read(offset, std::span(piece.data(), n)));
    auto end = std::find(piece.begin(), piece.begin() + n, dbt::kTerminator);
    out->append(piece.begin(), end);
    if (end != piece.begin() + n) break;
    offset += n;
  }
  return Status();
}

Status MemoFile::CopyFrom(MemoFile& source) {
  RETURN_IF_ERROR(source.cache_.Flush());
  std::uint64_t size =
      std::max<std::uint64_t>(source.cache_.size(), dbt::kHeaderSize);
  std::vector<std::uint8_t> chunk(BlockCache::kBlockSize);
  // The copy starts behind the header, since the one in the source file may lag behind the counter
  // in memory; a fresh header is encoded below.
  for (std::uint64_t at = dbt::kHeaderSize; at < size;) {
    std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(chunk.size(), size - at));
    RETURN_IF_ERROR(source.cache_.Read(at, std::span(chunk.data(), n)));
    RETURN_IF_ERROR(cache_.Write(at, std::span(chunk.data(), n)));
    at += n;
  }
  next_free_ = source.next_free_;
  std::array<std::uint8_t, dbt::kHeaderSize> header{};
  dbt::EncodeHeader(dbt::Header{next_free_}, header);
  RETURN_IF_ERROR(cache_.Write(0, header));
  header_due_ = false;
  // Cuts off the old tail when this file was longer than the source.
  return cache_.Truncate(size);
}

Status MemoFile::Close() {
  if (header_due_) {
    std::array<std::uint8_t, dbt::kHeaderSize> header{};
    dbt::EncodeHeader(dbt::Header{next_free_}, header);
    RETURN_IF_ERROR(cache_.Write(0, header));
    // Cleared only after the write succeeds, so a second Close tries the header again.
    header_due_ = false;
  }
  return cache_.Flush();
}

void MemoFile::SaveHeaderAfterFailure() {
  if (!header_due_) return;
  // The header is rewritten in place, which needs no new space: it must
  // cover every reference the table may hold even if values are lost.
  std::array<std::uint8_t, dbt::kHeaderSize> header{};
  dbt::EncodeHeader(dbt::Header{next_free_}, header);
  // Goes straight to the file, since the cache may be what failed, and stops short of the
  // signature.
  if (file_->WriteAt(0, std::span(header.data(), dbt::kSignatureOffset)) == 0) {
    header_due_ = false;
  }
}

void MemoFile::CloseAfterFailure() {
  SaveHeaderAfterFailure();
  if (!cache_.failed()) (void)cache_.Flush();
  cache_.Discard();
}

}  // namespace tablestore
