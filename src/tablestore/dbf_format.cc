/*
 * Translates table headers, field descriptors and memo references between structs and disk bytes,
 * with no file access and no state kept between calls. EncodeHeaderArea builds the whole front of
 * a table by running EncodeHeader and then EncodeDescriptor per field. Reading goes the other way:
 * DecodeDescriptors walks the bytes after the header and derives the record offsets that
 * RecordLengthOf relies on. DecodeHeader and DecodeDescriptor assign their output only on success,
 * whereas DecodeDescriptors and DecodeMemoReference reset theirs first.
 */
#include "tablestore/dbf_format.h"

#include <algorithm>
#include <cassert>

#include "core/byte_order.h"

namespace tablestore::dbf {

void EncodeHeader(const Header& header,
                  std::span<std::uint8_t, kHeaderSize> out) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  out[kVersionOffset] = header.version;
  // Only the low byte survives: 2024 is stored as 124 and reads back as 2024, but 2156 is stored
  // as 0 and reads back as 1900.
  out[kDateOffset] =
      static_cast<std::uint8_t>((header.year - kYearBase) & 0xFF);
  out[kDateOffset + 1] = static_cast<std::uint8_t>(header.month);
  out[kDateOffset + 2] = static_cast<std::uint8_t>(header.day);
  core::StoreLe32(&out[kRecordCountOffset], header.record_count);
  core::StoreLe16(&out[kHeaderLengthOffset], header.header_length);
  core::StoreLe16(&out[kRecordLengthOffset], header.record_length);
}

bool DecodeHeader(std::span<const std::uint8_t, kHeaderSize> in, Header* out) {
  Header h;
  h.version = in[kVersionOffset];
  if (h.version != kVersionPlain && h.version != kVersionWithMemo) {
    return false;
  }
  h.year = kYearBase + in[kDateOffset];
  h.month = in[kDateOffset + 1];
  h.day = in[kDateOffset + 2];
  h.record_count = core::LoadLe32(&in[kRecordCountOffset]);
  h.header_length = core::LoadLe16(&in[kHeaderLengthOffset]);
  h.record_length = core::LoadLe16(&in[kRecordLengthOffset]);
  // The minimum is 34 bytes, a header with no fields plus its terminator; a record has at least
  // its deletion flag. Month and day are not checked.
  if (h.header_length < HeaderLength(0) || h.record_length < 1) return false;
  *out = h;
  return true;
}

void EncodeDescriptor(const FieldDescriptor& field,
                      std::span<std::uint8_t, kDescriptorSize> out) {
  assert(field.name.size() <= kMaxNameLength);
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  std::copy(field.name.begin(), field.name.end(), out.begin() + kNameOffset);
  out[kTypeOffset] = static_cast<std::uint8_t>(field.type);
  // A character width spans both bytes, so its decimals are not stored: width 300 becomes 44 and
  // 1, read back as 44 + 256 * 1.
  if (field.type == kCharacter) {
    out[kWidthOffset] = static_cast<std::uint8_t>(field.width & 0xFF);
    out[kDecimalsOffset] = static_cast<std::uint8_t>(field.width >> 8);
  } else {
    out[kWidthOffset] = static_cast<std::uint8_t>(field.width);
    out[kDecimalsOffset] = static_cast<std::uint8_t>(field.decimals);
  }
}

bool DecodeDescriptor(std::span<const std::uint8_t, kDescriptorSize> in,
                      FieldDescriptor* out) {
  FieldDescriptor f;
  for (std::size_t i = 0; i < kMaxNameLength && in[kNameOffset + i] != 0; ++i) {
    f.name.push_back(static_cast<char>(in[kNameOffset + i]));
  }
  f.type = static_cast<char>(in[kTypeOffset]);
  int low = in[kWidthOffset];
  int high = in[kDecimalsOffset];
  switch (f.type) {
    case kCharacter:
      f.width = low + 256 * high;
      break;
    case kNumeric:
      f.width = low;
      f.decimals = high;
      break;
    case kMemo:
      f.width = low;
      break;
    default:
      return false;
  }
  *out = std::move(f);
  return true;
}

bool DecodeDescriptors(std::span<const std::uint8_t> area,
                       std::vector<FieldDescriptor>* fields, std::size_t* end) {
  fields->clear();
  int offset = 1;
  std::size_t at = 0;
  // The size test comes first, so area[at] is never read past the end. Widths 5 and 3 give offsets
  // 1 and 6.
  for (; at + kDescriptorSize <= area.size() && area[at] != kDescriptorEnd;
       at += kDescriptorSize) {
    FieldDescriptor f;
    if (!DecodeDescriptor(area.subspan(at).first<kDescriptorSize>(), &f)) {
      // Fields decoded so far stay in the vector and *end is not set.
      return false;
    }
    f.offset = offset;
    offset += f.width;
    fields->push_back(std::move(f));
  }
  *end = at;
  return true;
}

int RecordLengthOf(const std::vector<FieldDescriptor>& fields) {
  return fields.empty() ? 1 : fields.back().offset + fields.back().width;
}

std::vector<std::uint8_t> EncodeHeaderArea(
    const Header& header, const std::vector<FieldDescriptor>& fields) {
  // The zero fill supplies the terminator's second byte. The lengths inside the header are written
  // as the caller set them, not computed from the fields.
  std::vector<std::uint8_t> out(HeaderLength(fields.size()), 0);
  EncodeHeader(header,
               std::span<std::uint8_t, kHeaderSize>(out.data(), kHeaderSize));
  std::size_t at = kHeaderSize;
  for (const FieldDescriptor& field : fields) {
    EncodeDescriptor(field, std::span<std::uint8_t, kDescriptorSize>(
                                out.data() + at, kDescriptorSize));
    at += kDescriptorSize;
  }
  out[at] = kDescriptorEnd;
  assert(at + kTerminatorSize == out.size());
  return out;
}

void EncodeMemoReference(std::uint32_t block, std::span<std::uint8_t> out) {
  std::fill(out.begin(), out.end(), std::uint8_t{' '});
  if (block == 0) return;
  std::size_t at = out.size();
  while (block != 0 && at > 0) {
    // Digits go in from the right, lowest first. Ten bytes hold any 32-bit number; a shorter span
    // would lose the high digits.
    out[--at] = static_cast<std::uint8_t>('0' + block % 10);
    block /= 10;
  }
}

bool DecodeMemoReference(std::span<const std::uint8_t> in,
                         std::uint32_t* block) {
  *block = 0;
  if (in.empty() || in[0] == 0) return true;
  std::size_t i = 0;
  while (i < in.size() && in[i] == ' ') ++i;
  // Since value is checked after each digit, the next multiplication cannot overflow 64 bits;
  // 4294967296 is refused at its last digit.
  std::uint64_t value = 0;
  for (; i < in.size(); ++i) {
    if (in[i] < '0' || in[i] > '9') return false;
    value = value * 10 + (in[i] - '0');
    if (value > UINT32_MAX) return false;
  }
  *block = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace tablestore::dbf
