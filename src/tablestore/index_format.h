// index_format.h - byte layout of a single-key index file (.ntx).
//
//   [header page][key page] x N          every page is kPageSize bytes;
//                                        page N starts at N * kPageSize
//
// All integers little-endian, unsigned. Page offsets stored in the file are
// byte offsets from the start of the file, always multiples of kPageSize;
// offset 0 (the header page) means "none".
//
// Header page (offset 0):
//   OFFSET SIZE  DESCRIPTION
//      0     2   signature 0x0006 (an index without a condition)
//      2     2   version counter, incremented each time the header is written
//      4     4   offset of the root page
//      8     4   offset of the first free page; 0 when there is none
//     12     2   entry size = key length + 8
//     14     2   key length (1..256)
//     16     2   key decimals (numeric keys; 0 otherwise)
//     18     2   M, the maximum number of keys per page
//     20     2   M div 2
//     22   256   key expression text, padded with zero bytes
//    278     1   1 for a unique index, 0 otherwise
//    279     1   0
//    280     1   0 (ascending order)
//    281     1   0
//    282   256   condition text: zero bytes
//    538    12   zero bytes
//    550   474   zero bytes
//
// Key page (every other page), with L = key length and M from the header:
//   OFFSET        SIZE             DESCRIPTION
//      0          2                number of keys k in the page (0..M)
//      2          2 * (M + 1)      offsets within the page of the M + 1 entry
//                                  slots, in key order: the i-th offset is the
//                                  slot of the i-th smallest key
//   2 * M + 4     (M + 1) * (L+8)  entry slots
// Entry slot:
//      0          4                offset of the child page holding the keys
//                                  smaller than this key; 0 in a leaf page
//      4          4                record number
//      8          L                key
// The slot at position k carries only the child pointer for the keys greater
// than the page's last key. A page written here has its slot offsets in
// ascending order. A page on the free list has k = 0 and its first slot's
// child pointer holds the offset of the next free page (0 ends the list).
//
// M = (1022 div (L + 10)) - 1, one less again when that is odd and greater
// than 2, so that M + 1 slots and their offsets always fit one page:
//   L:  6   8  12  50  60  80  256
//   M: 62  54  44  16  12  10    2
//
// An index of an empty table is the header page and one key page with
// k = 0, the root: exactly 2 * kPageSize bytes.
#ifndef AFFILNET_TABLESTORE_INDEX_FORMAT_H_
#define AFFILNET_TABLESTORE_INDEX_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/status.h"

namespace tablestore::ntx {

inline constexpr std::size_t kPageSize = 1024;

// Header page.
inline constexpr std::size_t kSignatureOffset = 0;
inline constexpr std::size_t kVersionOffset = 2;
inline constexpr std::size_t kRootOffset = 4;
inline constexpr std::size_t kFreeListOffset = 8;
inline constexpr std::size_t kEntrySizeOffset = 12;
inline constexpr std::size_t kKeyLengthOffset = 14;
inline constexpr std::size_t kKeyDecimalsOffset = 16;
inline constexpr std::size_t kMaxKeysOffset = 18;
inline constexpr std::size_t kHalfKeysOffset = 20;
inline constexpr std::size_t kExpressionOffset = 22;
inline constexpr std::size_t kExpressionSize = 256;
inline constexpr std::size_t kUniqueOffset = 278;
inline constexpr std::size_t kReserved1Offset = 279;
inline constexpr std::size_t kDescendingOffset = 280;
inline constexpr std::size_t kReserved2Offset = 281;
inline constexpr std::size_t kConditionOffset = 282;
inline constexpr std::size_t kConditionSize = 256;
inline constexpr std::size_t kNameAreaOffset = 538;
inline constexpr std::size_t kNameAreaSize = 12;
inline constexpr std::size_t kTailOffset = 550;
inline constexpr std::size_t kTailSize = 474;

inline constexpr std::uint16_t kSignature = 0x0006;
inline constexpr std::size_t kMaxKeyLength = 256;
inline constexpr std::size_t kEntryOverhead = 8;  // child offset + record

static_assert(kExpressionOffset + kExpressionSize == kUniqueOffset);
static_assert(kConditionOffset + kConditionSize == kNameAreaOffset);
static_assert(kNameAreaOffset + kNameAreaSize == kTailOffset);
static_assert(kTailOffset + kTailSize == kPageSize);

// Key page.
inline constexpr std::size_t kCountOffset = 0;
inline constexpr std::size_t kSlotTableOffset = 2;
inline constexpr std::size_t kSlotOffsetSize = 2;
inline constexpr std::size_t kSlotChildOffset = 0;
inline constexpr std::size_t kSlotRecordOffset = 4;
inline constexpr std::size_t kSlotKeyOffset = 8;
static_assert(kSlotKeyOffset == kEntryOverhead);

// M for a key length (1..kMaxKeyLength).
constexpr int MaxKeysFor(int key_length) {
  int m = 1022 / (key_length + 10) - 1;
  if (m % 2 == 1 && m > 2) --m;
  return m;
}
static_assert(MaxKeysFor(6) == 62 && MaxKeysFor(8) == 54);
static_assert(MaxKeysFor(12) == 44 && MaxKeysFor(50) == 16);
static_assert(MaxKeysFor(60) == 12 && MaxKeysFor(80) == 10);
static_assert(MaxKeysFor(256) == 2);

// Where the slots of a page with `max_keys` and `key_length` lie.
struct PageGeometry {
  int key_length = 0;
  int max_keys = 0;
  constexpr std::size_t entry_size() const {
    return static_cast<std::size_t>(key_length) + kEntryOverhead;
  }
  constexpr std::size_t first_slot() const {
    return kSlotTableOffset +
           kSlotOffsetSize * static_cast<std::size_t>(max_keys + 1);
  }
  constexpr std::size_t slot_offset(int slot) const {
    return first_slot() + static_cast<std::size_t>(slot) * entry_size();
  }
  // True when M + 1 slots and their offsets fit one page.
  constexpr bool Fits() const { return slot_offset(max_keys + 1) <= kPageSize; }
};
static_assert(PageGeometry{80, 10}.first_slot() == 2 * 10 + 4);
static_assert(PageGeometry{6, MaxKeysFor(6)}.Fits());
static_assert(PageGeometry{256, MaxKeysFor(256)}.Fits());

struct Header {
  std::uint16_t version = 0;
  std::uint32_t root = 0;       // byte offset of the root page
  std::uint32_t free_list = 0;  // byte offset of the first free page, or 0
  int key_length = 0;
  int key_decimals = 0;
  int max_keys = 0;        // M
  std::string expression;  // up to kExpressionSize bytes, no zero byte
  bool unique = false;
};

void EncodeHeader(const Header& header, std::span<std::uint8_t, kPageSize> out);
// Checks every field; a bad one fails with DBFNTX/1012 naming `file_name`.
core::Status DecodeHeader(std::span<const std::uint8_t, kPageSize> in,
                          const std::string& file_name, Header* header);

// A key page in key order. The vectors have room for one entry more than M
// (and one child more), so that a page can overflow before it is split.
struct KeyPage {
  int count = 0;
  std::vector<std::uint32_t> child;   // max_keys + 2
  std::vector<std::uint32_t> record;  // max_keys + 1
  std::vector<std::uint8_t> keys;     // (max_keys + 1) * key_length

  void Reset(const PageGeometry& geometry);
  bool is_leaf() const { return child[0] == 0; }
};

// REQUIRES: page.count <= geometry.max_keys; page sized by Reset.
void EncodeKeyPage(const PageGeometry& geometry, const KeyPage& page,
                   std::span<std::uint8_t, kPageSize> out);
// Checks the count, that every slot offset lies on a slot, that the used
// slots are distinct, and that the page is wholly a leaf or wholly inner
// (child offsets all zero or all non-zero multiples of kPageSize).
core::Status DecodeKeyPage(const PageGeometry& geometry,
                           std::span<const std::uint8_t, kPageSize> in,
                           const std::string& file_name, KeyPage* page);

}  // namespace tablestore::ntx

#endif  // AFFILNET_TABLESTORE_INDEX_FORMAT_H_
