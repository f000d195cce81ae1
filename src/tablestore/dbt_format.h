// dbt_format.h - byte layout of a memo file (.dbt).
//
//   [block 0: header][block 1][block 2] ...      block n starts at n * 512
//
// Integers are little-endian and unsigned.
//
// Header, block 0:
//   OFFSET SIZE  DESCRIPTION
//      0     4   next free block: where the next value will be written
//      4     4   block size, 512
//      8     7   signature "Vexlora"
//     15   497   zero
//
// A value starts at the beginning of a block: its bytes, then two bytes
// 0x1A. It takes (length + 512) div 512 consecutive blocks; the bytes after
// the terminator up to the block boundary are not written. Examples: 510
// bytes take one block (the terminator fills it); 511 bytes take one block
// and the second 0x1A lies in the first byte of the next block, which the
// next value overwrites; 512 bytes take two blocks. A value reads back as
// every byte before the first 0x1A. A packed memo file ends each value with
// a single 0x1A. A new memo file is the header alone, next free block 1.
#ifndef AFFILNET_TABLESTORE_DBT_FORMAT_H_
#define AFFILNET_TABLESTORE_DBT_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tablestore::dbt {

inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kHeaderSize = kBlockSize;
inline constexpr std::size_t kNextFreeOffset = 0;
inline constexpr std::size_t kBlockSizeOffset = 4;
inline constexpr std::size_t kSignatureOffset = 8;
inline constexpr std::string_view kSignature = "Vexlora";
inline constexpr std::size_t kZeroOffset = 15;
static_assert(kSignatureOffset + kSignature.size() == kZeroOffset);

inline constexpr std::uint8_t kTerminator = 0x1A;
inline constexpr std::size_t kTerminatorSize = 2;        // on replace
inline constexpr std::size_t kPackedTerminatorSize = 1;  // after a pack
inline constexpr std::uint32_t kFirstValueBlock = 1;

// Blocks taken by a value of `length` bytes written with two terminators.
inline constexpr std::uint64_t BlocksFor(std::uint64_t length) {
  return (length + kBlockSize) / kBlockSize;
}
static_assert(BlocksFor(510) == 1 && BlocksFor(511) == 1 &&
              BlocksFor(512) == 2);

struct Header {
  std::uint32_t next_free = kFirstValueBlock;
};

void EncodeHeader(const Header& header,
                  std::span<std::uint8_t, kHeaderSize> out);
// Only the next free block is read; the rest of block 0 is not checked, so
// that a memo file written elsewhere with another signature still opens.
void DecodeHeader(std::span<const std::uint8_t, kHeaderSize> in, Header* out);

}  // namespace tablestore::dbt

#endif  // AFFILNET_TABLESTORE_DBT_FORMAT_H_
