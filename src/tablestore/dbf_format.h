// dbf_format.h - byte layout of a table file (.dbf).
//
//   [file header, 32 bytes][field descriptor, 32 bytes] x fields [0x0D 0x00]
//   [record] x record count [0x1A]
//
// Integers are little-endian and unsigned.
//
// File header:
//   OFFSET SIZE  DESCRIPTION
//      0     1   version: 0x03 without memo field, 0x83 with one
//      1     1   year of the last header write - 1900, modulo 256
//      2     1   month of the last header write, 1-12
//      3     1   day of the last header write, 1-31
//      4     4   record count at the last header write
//      8     2   header length = 32 + 32 * fields + 2
//     10     2   record length = 1 + sum of the field widths
//     12    20   zero
//
// Field descriptor:
//   OFFSET SIZE  DESCRIPTION
//      0    11   name, upper case, at most 10 bytes, zero padded (byte 10 = 0)
//     11     1   type letter: 'C' character, 'N' numeric, 'M' memo
//     12     4   zero
//     16     1   'C': width mod 256; 'N': width; 'M': 10
//     17     1   'C': width div 256; 'N': decimals; 'M': 0
//     18    14   zero
//
// Record: byte 0 is the deletion flag (' ' live, '*' deleted), then every
// field at its full width in descriptor order. Record n (1-based) starts at
// header length + (n - 1) * record length. One 0x1A follows the last record.
//
// Field bytes: character fields hold the text left-aligned and blank padded;
// numeric fields hold STR of the value at the field's width and decimals;
// memo fields hold the number of the value's first memo block as decimal
// digits right-aligned in 10 bytes, or 10 blanks for the empty text.
// Example: block 7 is stored as "         7".
#ifndef AFFILNET_TABLESTORE_DBF_FORMAT_H_
#define AFFILNET_TABLESTORE_DBF_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tablestore::dbf {

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kVersionOffset = 0;
inline constexpr std::size_t kDateOffset = 1;  // year, month, day
inline constexpr std::size_t kRecordCountOffset = 4;
inline constexpr std::size_t kHeaderLengthOffset = 8;
inline constexpr std::size_t kRecordLengthOffset = 10;
inline constexpr std::size_t kReservedOffset = 12;
inline constexpr std::size_t kReservedSize = 20;
static_assert(kReservedOffset + kReservedSize == kHeaderSize);

inline constexpr std::uint8_t kVersionPlain = 0x03;
inline constexpr std::uint8_t kVersionWithMemo = 0x83;
inline constexpr int kYearBase = 1900;

inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameSize = 11;
inline constexpr std::size_t kMaxNameLength = 10;
inline constexpr std::size_t kTypeOffset = 11;
inline constexpr std::size_t kWidthOffset = 16;
inline constexpr std::size_t kDecimalsOffset = 17;
static_assert(kNameOffset + kNameSize == kTypeOffset);
static_assert(kDecimalsOffset < kDescriptorSize);

inline constexpr std::uint8_t kDescriptorEnd = 0x0D;
inline constexpr std::size_t kTerminatorSize = 2;  // 0x0D 0x00
inline constexpr std::uint8_t kEndOfFile = 0x1A;

inline constexpr std::uint8_t kLive = ' ';
inline constexpr std::uint8_t kDeleted = '*';

inline constexpr char kCharacter = 'C';
inline constexpr char kNumeric = 'N';
inline constexpr char kMemo = 'M';

inline constexpr int kMemoWidth = 10;
inline constexpr int kMaxNumericWidth = 255;
inline constexpr int kMaxCharacterWidth = 65535;
inline constexpr std::size_t kMaxFields = 2046;
inline constexpr std::size_t kMaxRecordLength = 65535;

inline constexpr std::size_t HeaderLength(std::size_t fields) {
  return kHeaderSize + kDescriptorSize * fields + kTerminatorSize;
}
static_assert(HeaderLength(2) == 98);

struct Header {
  std::uint8_t version = kVersionPlain;
  int year = 2000;  // full year; stored as year - 1900 modulo 256
  int month = 1;
  int day = 1;
  std::uint32_t record_count = 0;
  std::uint16_t header_length = 0;  // bytes, as stored
  std::uint16_t record_length = 0;  // bytes, deletion flag included
};

struct FieldDescriptor {
  std::string name;  // upper case, at most 10 bytes
  char type = kCharacter;
  int width = 0;
  int decimals = 0;
  int offset = 0;  // within the record; not stored, derived from the order
};

void EncodeHeader(const Header& header,
                  std::span<std::uint8_t, kHeaderSize> out);
// Checks the version byte and that the lengths are usable. Returns false on
// an unknown version or impossible lengths.
bool DecodeHeader(std::span<const std::uint8_t, kHeaderSize> in, Header* out);

void EncodeDescriptor(const FieldDescriptor& field,
                      std::span<std::uint8_t, kDescriptorSize> out);
// Returns false when the type letter is unknown.
bool DecodeDescriptor(std::span<const std::uint8_t, kDescriptorSize> in,
                      FieldDescriptor* out);

// Decodes the descriptors at the start of `area` (the bytes after the
// header) up to the first 0x0D or the last whole descriptor, giving each
// field its offset in the record (the deletion flag is byte 0). *end is
// where the walk stopped: the 0x0D, or the bytes left over. Returns false
// when a type letter is unknown.
bool DecodeDescriptors(std::span<const std::uint8_t> area,
                       std::vector<FieldDescriptor>* fields, std::size_t* end);
// The record length the fields need: the deletion flag and every width.
int RecordLengthOf(const std::vector<FieldDescriptor>& fields);

// The whole header area: header, descriptors, 0x0D 0x00.
std::vector<std::uint8_t> EncodeHeaderArea(
    const Header& header, const std::vector<FieldDescriptor>& fields);

// Memo reference: 10 bytes, block number right-aligned, blanks for block 0.
void EncodeMemoReference(std::uint32_t block, std::span<std::uint8_t> out);
// Leading blanks then digits; all blanks, or a first byte 0, is block 0.
// Returns false on a blank after a digit or any other byte.
bool DecodeMemoReference(std::span<const std::uint8_t> in,
                         std::uint32_t* block);

}  // namespace tablestore::dbf

#endif  // AFFILNET_TABLESTORE_DBF_FORMAT_H_
