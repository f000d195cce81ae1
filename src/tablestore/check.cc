/*
 * Checks a table or memo file on disk for structure, reading only and stopping at the first
 * mismatch, which it describes in `problem`. CheckTable goes from the header to the descriptors,
 * the file length and the end byte, then through every record; later tests use lengths that
 * earlier ones have matched. It takes one number from the memo file, to bound memo references,
 * while CheckMemo tests the memo file's own header and length.
 */
#include "tablestore/check.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "core/byte_order.h"
#include "tablestore/dbf_format.h"
#include "tablestore/dbt_format.h"
#include "tablestore/table_file.h"

namespace tablestore {
namespace {

// Returns false in every case, so that a check can set its text and leave in one statement.
bool Fail(std::string* problem, std::string text) {
  *problem = std::move(text);
  return false;
}

// A read that ends early counts as a failure just like an error code, so true means that `out` is
// filled completely.
bool ReadExactly(core::File& file, std::uint64_t offset,
                 std::span<std::uint8_t> out) {
  std::size_t got = 0;
  return file.ReadAt(offset, out, &got) == 0 && got == out.size();
}

// Next free block of a memo file, or 0 when it cannot be read.
std::uint32_t MemoNextFree(core::FileSystem& fs, const std::string& path) {
  std::unique_ptr<core::File> file;
  if (fs.Open(path, core::OpenMode::kReadShared, &file) != 0) return 0;
  std::array<std::uint8_t, 4> bytes{};
  if (!ReadExactly(*file, dbt::kNextFreeOffset, bytes)) return 0;
  return core::LoadLe32(bytes.data());
}

}  // namespace

// `problem` is written only on failure; when the result is true it still holds what the caller had
// in it.
bool CheckTable(core::FileSystem& fs, const std::string& path,
                std::string* problem) {
  std::unique_ptr<core::File> file;
  if (fs.Open(path, core::OpenMode::kReadShared, &file) != 0) {
    return Fail(problem, "cannot open");
  }
  std::uint64_t size = 0;
  if (file->Size(&size) != 0) return Fail(problem, "no size");
  std::array<std::uint8_t, dbf::kHeaderSize> head{};
  if (!ReadExactly(*file, 0, head)) return Fail(problem, "header cut short");
  dbf::Header h;
  if (!dbf::DecodeHeader(head, &h)) return Fail(problem, "bad header");
  // Tested before the descriptor area is sized, so that a header length larger than the file is
  // reported here and not by a failed read.
  if (size < h.header_length) return Fail(problem, "descriptors cut short");
  std::vector<std::uint8_t> area(h.header_length - dbf::kHeaderSize);
  if (!ReadExactly(*file, dbf::kHeaderSize, area)) {
    return Fail(problem, "descriptors unreadable");
  }
  std::vector<dbf::FieldDescriptor> fields;
  std::size_t at;
  if (!dbf::DecodeDescriptors(area, &fields, &at)) {
    return Fail(problem, "unknown field type");
  }
  const int record_length = dbf::RecordLengthOf(fields);
  const bool has_memo = std::any_of(
      fields.begin(), fields.end(),
      [](const dbf::FieldDescriptor& f) { return f.type == dbf::kMemo; });
  if (h.header_length != dbf::HeaderLength(fields.size())) {
    return Fail(problem, "header length does not match the descriptors");
  }
  // The bound comes first, so area[at] is looked at only when the terminator has room behind the
  // last descriptor.
  if (at + dbf::kTerminatorSize > area.size() ||
      area[at] != dbf::kDescriptorEnd || area[at + 1] != 0) {
    return Fail(problem, "descriptors not ended by 0x0D 0x00");
  }
  if (static_cast<std::size_t>(record_length) != h.record_length) {
    return Fail(problem, "record length does not match the fields");
  }
  // Fails both ways: a memo version without memo fields, and memo fields without the memo version.
  if ((h.version == dbf::kVersionWithMemo) != has_memo) {
    return Fail(problem, "version byte does not match the memo fields");
  }
  // The count is widened to 64 bits so that the product cannot wrap at 32. The 1 is the end byte:
  // a header of 100 bytes and 3 records of 20 give 161, and a file one byte longer or shorter
  // fails.
  std::uint64_t expected =
      h.header_length + std::uint64_t{h.record_count} * h.record_length + 1;
  if (size != expected) {
    return Fail(problem, "file length " + std::to_string(size) +
                             " does not match the record count " +
                             std::to_string(h.record_count));
  }
  // The length matched above is at least 1, so size - 1 does not wrap even for a table without
  // records.
  std::uint8_t last = 0;
  if (!ReadExactly(*file, size - 1, std::span(&last, 1)) ||
      last != dbf::kEndOfFile) {
    return Fail(problem, "no 0x1A at the end");
  }
  // 0 stands for a table without memo fields and for a memo file that cannot be opened or read;
  // both switch off the upper bound on references below, and neither fails the table here.
  std::uint32_t next_free =
      has_memo ? MemoNextFree(fs, core::WithExtension(path, ".dbt")) : 0;
  std::vector<std::uint8_t> record(h.record_length);
  for (std::uint32_t i = 0; i < h.record_count; ++i) {
    if (!ReadExactly(*file,
                     h.header_length + std::uint64_t{i} * h.record_length,
                     record)) {
      return Fail(problem, "record unreadable");
    }
    if (record[0] != dbf::kLive && record[0] != dbf::kDeleted) {
      return Fail(problem,
                  "bad deletion flag in record " + std::to_string(i + 1));
    }
    // Deleted records go through this too, so their memo references must also decode and stay
    // within the bound.
    for (const dbf::FieldDescriptor& f : fields) {
      if (f.type != dbf::kMemo) continue;
      std::uint32_t block = 0;
      if (!dbf::DecodeMemoReference(
              std::span<const std::uint8_t>(record.data() + f.offset,
                                            static_cast<std::size_t>(f.width)),
              &block)) {
        return Fail(problem,
                    "bad memo reference in record " + std::to_string(i + 1));
      }
      // Only the block where a value starts is compared, not its length: with 9 as the next free
      // block, 8 passes and 9 fails.
      if (next_free != 0 && block >= next_free) {
        return Fail(problem,
                    "memo reference past the next free block in "
                    "record " +
                        std::to_string(i + 1));
      }
    }
  }
  return true;
}

bool CheckMemo(core::FileSystem& fs, const std::string& path,
               std::string* problem) {
  std::unique_ptr<core::File> file;
  if (fs.Open(path, core::OpenMode::kReadShared, &file) != 0) {
    return Fail(problem, "cannot open");
  }
  std::uint64_t size = 0;
  if (file->Size(&size) != 0) return Fail(problem, "no size");
  std::array<std::uint8_t, dbt::kHeaderSize> head{};
  if (!ReadExactly(*file, 0, head)) return Fail(problem, "header cut short");
  if (core::LoadLe32(&head[dbt::kBlockSizeOffset]) != dbt::kBlockSize) {
    return Fail(problem, "block size is not 512");
  }
  if (std::string_view(
          reinterpret_cast<const char*>(&head[dbt::kSignatureOffset]),
          dbt::kSignature.size()) != dbt::kSignature) {
    return Fail(problem, "signature missing");
  }
  std::uint32_t next_free = core::LoadLe32(&head[dbt::kNextFreeOffset]);
  if (next_free < dbt::kFirstValueBlock) {
    return Fail(problem, "next free block is 0");
  }
  // One byte past the last used block is allowed: with 3 as the next free block and blocks of 512,
  // up to 1537 bytes pass. A shorter file passes as well, since the last value need not fill its
  // block.
  if (size > std::uint64_t{next_free} * dbt::kBlockSize + 1) {
    return Fail(problem, "values lie past the next free block " +
                             std::to_string(next_free));
  }
  return true;
}

}  // namespace tablestore
