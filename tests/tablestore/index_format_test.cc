/*
 * Pins down the bytes of the index file, so that a change of layout shows even when reading and
 * writing still agree with each other. EmptyCountryIndex builds the image of an empty index by
 * hand; one test compares it with what the builder writes, and others patch copies of it into
 * changed pages or damaged headers, store them with WriteAll and open them. ReadAll looks at the
 * result after a Close, which is when a changed header is written. Offsets are given from the
 * start of the file, with the header in the first 1024 bytes and the root page in the next 1024.
 */
#include "tablestore/index_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_system.h"
#include "tablestore/index_file.h"
#include "tablestore/index_internal.h"

namespace tablestore {
namespace {

// The file calls return 0 for success, unlike the Status results of the index. The buffer takes
// the full file size first, since ReadAt fills the space it is given.
std::vector<std::uint8_t> ReadAll(core::FileSystem& fs,
                                  const std::string& path) {
  std::unique_ptr<core::File> file;
  EXPECT_EQ(fs.Open(path, core::OpenMode::kReadShared, &file), 0);
  std::uint64_t size = 0;
  EXPECT_EQ(file->Size(&size), 0);
  std::vector<std::uint8_t> bytes(size);
  std::size_t read = 0;
  EXPECT_EQ(file->ReadAt(0, bytes, &read), 0);
  return bytes;
}

// ASSERT is allowed here because the function returns void, but it ends only this helper and not
// the calling test.
void WriteAll(core::FileSystem& fs, const std::string& path,
              const std::vector<std::uint8_t>& bytes) {
  std::unique_ptr<core::File> file;
  ASSERT_EQ(fs.Create(path, &file), 0);
  ASSERT_EQ(file->WriteAt(0, bytes), 0);
}

// Names the header field an offset falls in, for readable failures.
std::string HeaderField(std::size_t offset) {
  struct Field {
    // First offset after the field. The table must stay in ascending order, because the first end
    // above the offset wins: offset 12 is not below 12 but is below 14, so it belongs to the entry
    // size.
    std::size_t end;
    const char* name;
  };
  static const Field kFields[] = {
      {2, "signature"},    {4, "version"},     {8, "root offset"},
      {12, "free list"},   {14, "entry size"}, {16, "key length"},
      {18, "decimals"},    {20, "M"},          {22, "M div 2"},
      {278, "expression"}, {279, "unique"},    {1024, "zero area"}};
  for (const Field& f : kFields) {
    if (offset < f.end) return f.name;
  }
  return "root page";
}

void ExpectBytesEq(const std::vector<std::uint8_t>& actual,
                   const std::vector<std::uint8_t>& golden) {
  // The lengths come first because the loop indexes both vectors up to the golden size. The loop
  // then stops at the first difference, so one shifted field does not produce hundreds of
  // messages.
  ASSERT_EQ(actual.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i) {
    ASSERT_EQ(actual[i], golden[i]) << "offset " << i << ", " << HeaderField(i);
  }
}

// Stores the low byte first: 0x0400 becomes 00 04, and a slot offset of 904 (0x0388) becomes 88
// 03. The value must fit in 16 bits.
void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The empty index on an 80-byte key "country", written out by hand.
std::vector<std::uint8_t> EmptyCountryIndex() {
  // Starting from zeros settles the fields not set below, among them the free list, the decimals
  // and the unique flag.
  std::vector<std::uint8_t> golden(2048, 0);
  Put16(golden, 0, 0x0006);  // signature
  Put16(golden, 2, 1);       // version: written once
  Put16(golden, 4, 0x0400);  // root at 1024
  // An entry is 8 bytes longer than its key. Within a slot the record number starts at byte 4 and
  // the key at byte 8.
  Put16(golden, 12, 88);     // entry size
  Put16(golden, 14, 80);     // key length
  Put16(golden, 18, 10);     // M
  Put16(golden, 20, 5);      // M div 2
  const std::string expression = "country";
  std::copy(expression.begin(), expression.end(), golden.begin() + 22);
  // Root page: no keys; 11 slot offsets from 2 * 10 + 4 in steps of 88.
  for (int i = 0; i <= 10; ++i) {
    // There is one slot more than M. The last begins at 24 + 880 = 904 and ends at 992, inside the
    // 1024-byte page.
    Put16(golden, 1024 + 2 + 2 * static_cast<std::size_t>(i), 24 + 88 * i);
  }
  return golden;
}

TEST(IndexFormat, EmptyIndexIsHeaderAndEmptyRootExactly) {
  auto fs = core::NewMemoryFileSystem();
  std::unique_ptr<IndexBuilder> builder;
  ASSERT_TRUE(
      IndexBuilder::Start(*fs, "cs.ntx", {"country", 80, 0, false}, &builder)
          .ok());
  std::unique_ptr<IndexFile> index;
  ASSERT_TRUE(builder->Finish(&index).ok());
  ASSERT_TRUE(index->Close().ok());
  index.reset();
  ExpectBytesEq(ReadAll(*fs, "cs.ntx"), EmptyCountryIndex());
  // Closing without a change leaves the file as it was.
  ASSERT_TRUE(IndexFile::Open(*fs, "cs.ntx", &index).ok());
  // The version must still be 1 here; the next test shows that a Close after a change raises it.
  ASSERT_TRUE(index->Close().ok());
  ExpectBytesEq(ReadAll(*fs, "cs.ntx"), EmptyCountryIndex());
}

TEST(IndexFormat, CloseAfterChangeRewritesHeaderWithNextVersion) {
  auto fs = core::NewMemoryFileSystem();
  WriteAll(*fs, "cs.ntx", EmptyCountryIndex());
  std::unique_ptr<IndexFile> index;
  ASSERT_TRUE(IndexFile::Open(*fs, "cs.ntx", &index).ok());
  ASSERT_TRUE(index->Insert(std::string(80, 'x'), 7).ok());
  ASSERT_TRUE(index->Close().ok());
  std::vector<std::uint8_t> bytes = ReadAll(*fs, "cs.ntx");
  // One entry fits into the existing root, so the file must not grow.
  ASSERT_EQ(bytes.size(), 2048u);
  EXPECT_EQ(bytes[2], 2);              // version
  EXPECT_EQ(bytes[1024], 1);           // one key in the root
  // The first slot starts 24 bytes into the page and holds its record number at byte 4.
  EXPECT_EQ(bytes[1024 + 24 + 4], 7);  // its record number
}

// A page whose slot offsets are not in physical order, as another writer
// may leave it: keys are read in the order of the offsets.
TEST(IndexFormat, SlotOffsetsGiveKeyOrder) {
  const std::size_t root = 1024;
  // Position 0 points to slot 2 (offset 200), position 1 to slot 0 (24) and position 2 to slot 1
  // (112). On the page the keys lie as b, c, a, but read by position they are a, b, c with records
  // 10, 20, 30.
  const int kSlotOf[] = {2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10};  // by position
  const struct {
    int slot;
    char key;
    int record;
  } kEntries[] = {{2, 'a', 10}, {0, 'b', 20}, {1, 'c', 30}};
  std::vector<std::uint8_t> bytes = EmptyCountryIndex();
  Put16(bytes, root, 3);
  for (std::size_t i = 0; i <= 10; ++i) {
    Put16(bytes, root + 2 + 2 * i, 24 + 88 * kSlotOf[i]);
  }
  for (const auto& e : kEntries) {
    std::size_t slot = root + 24 + 88 * static_cast<std::size_t>(e.slot);
    Put16(bytes, slot + 4, e.record);
    // The key area is blanked before its first letter is set, because keys are padded with blanks
    // and a zero byte would compare differently.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(slot + 8), 80, ' ');
    bytes[slot + 8] = static_cast<std::uint8_t>(e.key);
  }
  auto fs = core::NewMemoryFileSystem();
  WriteAll(*fs, "p.ntx", bytes);
  std::unique_ptr<IndexFile> index;
  ASSERT_TRUE(IndexFile::Open(*fs, "p.ntx", &index).ok());
  // Captures the index variable by reference, so the same lambda also walks the index reopened
  // further down.
  auto records = [&] {
    std::vector<std::uint32_t> out;
    IndexEntry entry;
    bool found = false;
    EXPECT_TRUE(index->First(&entry, &found).ok());
    while (found) {
      out.push_back(entry.record);
      IndexEntry next;
      EXPECT_TRUE(index->Next(entry, &next, &found).ok());
      entry = next;
    }
    return out;
  };
  EXPECT_EQ(records(), (std::vector<std::uint32_t>{10, 20, 30}));
  // Written back in physical order, the page keeps its key order.
  std::string bb(80, ' ');
  // "bb" sorts after "b" with its blanks and before "c", so record 40 belongs between 20 and 30.
  bb[0] = 'b';
  bb[1] = 'b';
  ASSERT_TRUE(index->Insert(bb, 40).ok());
  ASSERT_TRUE(index->Close().ok());
  index.reset();
  ASSERT_TRUE(IndexFile::Open(*fs, "p.ntx", &index).ok());
  EXPECT_EQ(records(), (std::vector<std::uint32_t>{10, 20, 40, 30}));
  // The first position held 200 before the rewrite; 24 is the offset of the first physical slot.
  EXPECT_EQ(ReadAll(*fs, "p.ntx")[root + 2], 24);  // offsets ascending again

  // Two positions naming one slot are refused.
  Put16(bytes, root + 2 + 2 * 1, 24 + 88 * 2);
  WriteAll(*fs, "p.ntx", bytes);
  index.reset();
  Status status = IndexFile::Open(*fs, "p.ntx", &index);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().subcode, 1012);
}

TEST(IndexFormat, MaxKeysPerKeyLength) {
  const struct {
    int key_length;
    // The expected values are the largest even M for which 2M + 4 bytes of count and offsets plus
    // M + 1 entries of key length + 8 fit into 1024 bytes. For length 60, 13 keys would need 982
    // bytes and fit, but 13 is odd, so the answer is 12.
    int max_keys;
  } kCases[] = {{6, 62},  {8, 54}, {12, 44}, {50, 16}, {60, 12},
                {80, 10}, {1, 90}, {10, 50}, {246, 2}, {256, 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key_length);
    EXPECT_EQ(ntx::MaxKeysFor(c.key_length), c.max_keys);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_TRUE((ntx::PageGeometry{c.key_length, c.max_keys}.Fits()));
  }
}

TEST(IndexFormat, BadHeaderFieldIsCorruption) {
  const struct {
    const char* name;
    // Each case damages one field of an otherwise valid image. Several values sit right at a
    // limit: 0x0800 equals the file length, 257 is one above the longest key, and 80 decimals
    // equal the key length.
    std::size_t offset;
    int value;  // 16-bit, little-endian
  } kCases[] = {
      {"signature", 0, 0x0007},
      {"root not on a page", 4, 0x0401},
      {"root is the header", 4, 0},
      {"root beyond the end", 4, 0x0800},
      {"free list not on a page", 8, 0x0010},
      {"entry size", 12, 87},
      {"key length zero", 14, 0},
      {"key length too long", 14, 257},
      {"decimals as long as the key", 16, 80},
      {"M does not fit a page", 18, 12},
      {"M below two", 18, 1},
      {"M div 2", 20, 4},
      {"unique flag", 278, 2},
      {"descending", 280, 1},
      {"condition", 282, 'x'},
  };
  auto fs = core::NewMemoryFileSystem();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = EmptyCountryIndex();
    // From offset 278 on the fields are set as single bytes, so that the neighbouring byte is left
    // alone.
    if (c.offset >= 278) {
      bytes[c.offset] = static_cast<std::uint8_t>(c.value);
    } else {
      Put16(bytes, c.offset, c.value);
    }
    WriteAll(*fs, "bad.ntx", bytes);
    std::unique_ptr<IndexFile> index;
    Status status = IndexFile::Open(*fs, "bad.ntx", &index);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().Message(),
              "Error DBFNTX/1012  Corruption detected: bad.ntx");
    // Neither retrying nor going on with a default is offered for a damaged header.
    EXPECT_FALSE(status.error().can_retry);
    EXPECT_FALSE(status.error().can_default);
  }
}

TEST(IndexFormat, SmallerMFromAnotherWriterIsAccepted) {
  auto fs = core::NewMemoryFileSystem();
  std::vector<std::uint8_t> bytes = EmptyCountryIndex();
  // With four keys per page the five slots start at 2 * 4 + 4 = 12 instead of 24, still 88 bytes
  // apart. The reader has to take M from the header and not work it out from the key length.
  Put16(bytes, 18, 4);  // M
  Put16(bytes, 20, 2);
  for (int i = 0; i <= 4; ++i) {
    Put16(bytes, 1024 + 2 + 2 * static_cast<std::size_t>(i), 12 + 88 * i);
  }
  // Clears what the ten-key layout left behind its fifth offset, from byte 12 of the page on.
  std::fill(bytes.begin() + 1024 + 12, bytes.end(), 0);
  WriteAll(*fs, "m4.ntx", bytes);
  std::unique_ptr<IndexFile> index;
  ASSERT_TRUE(IndexFile::Open(*fs, "m4.ntx", &index).ok());
  // Twenty entries cannot fit in a root of four keys, so the pages have to split under the smaller
  // M. The letter c goes to records with r % 7 == 2, that is 2, 9 and 16, and the seek must return
  // the first.
  for (std::uint32_t r = 1; r <= 20; ++r) {
    ASSERT_TRUE(
        index->Insert(std::string(80, static_cast<char>('a' + r % 7)), r).ok());
  }
  IndexEntry entry;
  bool found = false;
  ASSERT_TRUE(index->Seek("c", &entry, &found).ok());
  EXPECT_TRUE(found);
  EXPECT_EQ(entry.record, 2u);
  ASSERT_TRUE(index->Close().ok());
}

}  // namespace
}  // namespace tablestore
