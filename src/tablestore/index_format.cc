/*
 * Converts index pages between their on-disk bytes and the Header and KeyPage structs, without
 * touching a file itself. The encoders clear the whole buffer, then fill it from input the caller
 * must have made valid; the decoders check what they read and report a bad value as a corrupt
 * index. DecodeHeader establishes that M slots of the given key length fit a page, and
 * DecodeKeyPage relies on that for its bounds. Decoding follows the slot table, so a KeyPage is in
 * table order whatever the slots' places, and encoding it again lays the slots out in sequence.
 */
#include "tablestore/index_format.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/byte_order.h"
#include "core/error_catalogue.h"

namespace tablestore::ntx {

using core::LoadLe16;
using core::LoadLe32;
using core::StoreLe16;
using core::StoreLe32;

namespace {

bool IsPageOffset(std::uint32_t offset) { return offset % kPageSize == 0; }

}  // namespace

void EncodeHeader(const Header& header,
                  std::span<std::uint8_t, kPageSize> out) {
  assert(header.key_length > 0 &&
         static_cast<std::size_t>(header.key_length) <= kMaxKeyLength);
  // With asserts compiled out, a longer text is cut to the field size by the copy below instead of
  // running into the unique flag.
  assert(header.expression.size() <= kExpressionSize);
  // Clears whatever the buffer held before. DecodeHeader rejects a non-zero descending or
  // condition byte, and it finds the end of a short expression by the zero after it.
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  std::uint8_t* p = out.data();
  StoreLe16(p + kSignatureOffset, kSignature);
  StoreLe16(p + kVersionOffset, header.version);
  StoreLe32(p + kRootOffset, header.root);
  StoreLe32(p + kFreeListOffset, header.free_list);
  // Redundant with the key length, but DecodeHeader compares the two: an 80-byte key must be
  // stored with an entry size of 88.
  StoreLe16(p + kEntrySizeOffset,
            static_cast<std::uint16_t>(header.key_length + kEntryOverhead));
  StoreLe16(p + kKeyLengthOffset,
            static_cast<std::uint16_t>(header.key_length));
  StoreLe16(p + kKeyDecimalsOffset,
            static_cast<std::uint16_t>(header.key_decimals));
  StoreLe16(p + kMaxKeysOffset, static_cast<std::uint16_t>(header.max_keys));
  StoreLe16(p + kHalfKeysOffset,
            static_cast<std::uint16_t>(header.max_keys / 2));
  // Zero-padded, not zero-terminated: a 256-byte text fills the field.
  std::copy_n(header.expression.begin(),
              std::min(header.expression.size(), kExpressionSize),
              p + kExpressionOffset);
  p[kUniqueOffset] = header.unique ? 1 : 0;
  // Reserved bytes, the order byte, the condition and the tail stay zero.
}

// Decodes into a local Header that is moved to the caller as the last step, so a failure leaves
// *header untouched.
core::Status DecodeHeader(std::span<const std::uint8_t, kPageSize> in,
                          const std::string& file_name, Header* header) {
  const std::uint8_t* p = in.data();
  Header h;
  if (LoadLe16(p + kSignatureOffset) != kSignature)
    return core::Status::Fail(core::errors::CorruptIndex(file_name));
  h.version = LoadLe16(p + kVersionOffset);
  h.root = LoadLe32(p + kRootOffset);
  h.free_list = LoadLe32(p + kFreeListOffset);
  h.key_length = LoadLe16(p + kKeyLengthOffset);
  h.key_decimals = LoadLe16(p + kKeyDecimalsOffset);
  h.max_keys = LoadLe16(p + kMaxKeysOffset);
  if (h.key_length < 1 ||
      static_cast<std::size_t>(h.key_length) > kMaxKeyLength) {
    return core::Status::Fail(core::errors::CorruptIndex(file_name));
  }
  if (LoadLe16(p + kEntrySizeOffset) != h.key_length + kEntryOverhead) {
    return core::Status::Fail(core::errors::CorruptIndex(file_name));
  }
  // Decimals belong to numeric keys, whose text has room for them.
  if (h.key_decimals != 0 && h.key_decimals >= h.key_length) {
    return core::Status::Fail(core::errors::CorruptIndex(file_name));
  }
  // Any M from 2 up to what fits a page is workable; the written files use
  // MaxKeysFor, but other writers may fill pages less.
  if (h.max_keys < 2 || !PageGeometry{h.key_length, h.max_keys}.Fits()) {
    return core::Status::Fail(core::errors::CorruptIndex(file_name));
  }
  // Integer division as in EncodeHeader: an M of 5 goes with a stored half of 2.
  if (LoadLe16(p + kHalfKeysOffset) != h.max_keys / 2) {
    return core::Status::Fail(core::errors::CorruptIndex(file_name));
  }
  // Zero counts as a page offset, so an empty free list passes and the root needs its own test
  // against 0. The file length is not known here; PageCache::Get rejects offsets beyond the end
  // when a page is fetched.
  if (h.root == 0 || !IsPageOffset(h.root) || !IsPageOffset(h.free_list)) {
    return core::Status::Fail(core::errors::CorruptIndex(file_name));
  }
  const std::uint8_t* expression = p + kExpressionOffset;
  // A text that fills the field has no zero after it; memchr then returns null and the whole field
  // is taken.
  const void* end = std::memchr(expression, 0, kExpressionSize);
  std::size_t expression_size =
      end == nullptr ? kExpressionSize
                     : static_cast<std::size_t>(
                           static_cast<const std::uint8_t*>(end) - expression);
  h.expression.assign(reinterpret_cast<const char*>(expression),
                      expression_size);
  if (p[kUniqueOffset] > 1)
    return core::Status::Fail(core::errors::CorruptIndex(file_name));
  h.unique = p[kUniqueOffset] == 1;
  // A descending index or one with a condition is not of this kind.
  if (p[kDescendingOffset] != 0 || p[kConditionOffset] != 0) {
    return core::Status::Fail(core::errors::CorruptIndex(file_name));
  }
  *header = std::move(h);
  return core::Status();
}

// Sizes the vectors for one entry above M. For 6-byte keys and M = 62 that is 63 records, 64
// children and 378 key bytes. The zeroed children make the empty page a leaf.
void KeyPage::Reset(const PageGeometry& geometry) {
  auto slots = static_cast<std::size_t>(geometry.max_keys + 1);
  count = 0;
  child.assign(slots + 1, 0);
  record.assign(slots, 0);
  keys.assign(slots * static_cast<std::size_t>(geometry.key_length), 0);
}

// Walks positions 0 to M, not just to count, because the slot table lists the unused slots too.
// Positions below count get child, record and key; position count gets only the child right of the
// last key; later ones get their table offset alone. A page that has overflowed to M + 1 keys must
// be split before it comes here.
void EncodeKeyPage(const PageGeometry& geometry, const KeyPage& page,
                   std::span<std::uint8_t, kPageSize> out) {
  assert(page.count >= 0 && page.count <= geometry.max_keys);
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  std::uint8_t* p = out.data();
  auto key_length = static_cast<std::size_t>(geometry.key_length);
  StoreLe16(p + kCountOffset, static_cast<std::uint16_t>(page.count));
  for (int i = 0; i <= geometry.max_keys; ++i) {
    std::size_t slot = geometry.slot_offset(i);
    StoreLe16(p + kSlotTableOffset + kSlotOffsetSize * static_cast<size_t>(i),
              static_cast<std::uint16_t>(slot));
    if (i > page.count) continue;
    auto index = static_cast<std::size_t>(i);
    StoreLe32(p + slot + kSlotChildOffset, page.child[index]);
    if (i == page.count) continue;
    StoreLe32(p + slot + kSlotRecordOffset, page.record[index]);
    std::memcpy(p + slot + kSlotKeyOffset,
                page.keys.data() + index * key_length, key_length);
  }
  assert(geometry.slot_offset(geometry.max_keys + 1) <= kPageSize);
}

// Fills *page while checking it, so after a failure it holds a mix of old and new data and must
// not be used. On success, entries past count may still hold data from an earlier use.
core::Status DecodeKeyPage(const PageGeometry& geometry,
                           std::span<const std::uint8_t, kPageSize> in,
                           const std::string& file_name, KeyPage* page) {
  const std::uint8_t* p = in.data();
  int count = LoadLe16(p + kCountOffset);
  if (count > geometry.max_keys)
    return core::Status::Fail(core::errors::CorruptIndex(file_name));
  // A page already sized for this M keeps its vectors, which saves reallocating them on each
  // decode. Only the number of slots is compared, so a KeyPage must be reused with the same key
  // length.
  if (static_cast<int>(page->record.size()) != geometry.max_keys + 1) {
    page->Reset(geometry);
  }
  page->count = count;
  auto key_length = static_cast<std::size_t>(geometry.key_length);
  std::size_t first = geometry.first_slot();
  std::size_t entry_size = geometry.entry_size();
  // One bit per slot, to find two positions sharing a slot.
  std::uint64_t used[(kPageSize / (kEntryOverhead + 1)) / 64 + 1] = {};
  // Runs through count itself, since k keys separate k + 1 children; a page without keys still has
  // child[0] read.
  for (int i = 0; i <= count; ++i) {
    std::size_t slot = LoadLe16(p + kSlotTableOffset +
                                kSlotOffsetSize * static_cast<std::size_t>(i));
    // Pages written in order keep slot i at position i; that common case
    // needs no division.
    std::size_t slot_index = static_cast<std::size_t>(i);
    if (slot != first + slot_index * entry_size) {
      // With 6-byte keys and M = 62, slots start at 128 and are 14 bytes apart: offset 156 is slot
      // 2, while 150 leaves a remainder of 8 and fails. The comparison with first has to precede
      // the unsigned subtraction, which would wrap.
      if (slot < first || (slot - first) % entry_size != 0) {
        return core::Status::Fail(core::errors::CorruptIndex(file_name));
      }
      slot_index = (slot - first) / entry_size;
      // Keeps the reads below inside the page buffer and the bit index inside used.
      if (slot_index > static_cast<std::size_t>(geometry.max_keys)) {
        return core::Status::Fail(core::errors::CorruptIndex(file_name));
      }
    }
    std::uint64_t bit = std::uint64_t{1} << (slot_index % 64);
    if (used[slot_index / 64] & bit)
      return core::Status::Fail(core::errors::CorruptIndex(file_name));
    used[slot_index / 64] |= bit;
    auto index = static_cast<std::size_t>(i);
    std::uint32_t child = LoadLe32(p + slot + kSlotChildOffset);
    if (!IsPageOffset(child))
      return core::Status::Fail(core::errors::CorruptIndex(file_name));
    page->child[index] = child;
    if (i == count) break;
    page->record[index] = LoadLe32(p + slot + kSlotRecordOffset);
    std::memcpy(page->keys.data() + index * key_length,
                p + slot + kSlotKeyOffset, key_length);
  }
  // The first child decides the kind and the others must agree. A page without keys has no others,
  // so a free page with a link in child[0] passes too.
  bool leaf = page->child[0] == 0;
  for (int i = 1; i <= count; ++i) {
    if ((page->child[static_cast<std::size_t>(i)] == 0) != leaf) {
      return core::Status::Fail(core::errors::CorruptIndex(file_name));
    }
  }
  return core::Status();
}

}  // namespace tablestore::ntx
