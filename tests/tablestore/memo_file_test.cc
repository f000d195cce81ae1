// Memo values: block rules, reading back, and packing.
#include <string>

#include "core/byte_order.h"
#include "table_fixture.h"

namespace tablestore {
namespace {

// Gives each test an open table with one text and one memo field. The helpers read raw bytes of
// the table and memo files, so the tests call them after CloseAll, when pending changes have been
// written.
class MemoTest : public TableTest {
 protected:
  void SetUp() override { Make("m", {{"nr", "C", 4, 0}, {"ab", "M", 10, 0}}); }
  std::uint32_t NextFree() {
    std::string dbt = Bytes("m.dbt");
    // The first four bytes of the memo file hold the number of the next free block, low byte
    // first.
    return core::LoadLe32(reinterpret_cast<const std::uint8_t*>(dbt.data()));
  }
  std::string Reference(std::int64_t record) {
    std::string dbf = Bytes("m.dbf");
    // The table header takes 32 bytes plus 32 for each of the two fields, and 2 more. A record is
    // 15 bytes: one leading byte, 4 of "nr" and 10 of "ab", so the reference starts 5 bytes in.
    return dbf.substr(32 * 3 + 2 + (record - 1) * 15 + 5, 10);
  }
  void ExpectSound() {
    std::string problem;
    EXPECT_TRUE(CheckMemo(fs(), "m.dbt", &problem)) << problem;
    ExpectTableSound("m.dbf");
  }
};

TEST_F(MemoTest, NewMemoFileIsTheHeaderBlockAlone) {
  ASSERT_TRUE(db().CloseAll().ok());
  std::string expected(512, '\0');
  // Block 0 is the header itself, so the first free block is 1.
  expected[0] = 1;
  expected[5] = 2;  // 512 little-endian
  expected.replace(8, 7, "Vexlora");
  EXPECT_EQ(Bytes("m.dbt"), expected);
  EXPECT_EQ(Bytes("m.dbf")[0], '\x83');
}

TEST_F(MemoTest, ValuesTakeBlocksByTheirLength) {
  struct Case {
    std::size_t length;
    std::uint32_t next_free;  // after the value written at block 1
    std::size_t file_length;  // bytes of the memo file afterwards
  };
  // The next free block counts the value and one end byte, though two are written. 511 + 1 fills
  // one block exactly, so the next free block stays 2 while the file runs to 512 + 513 = 1025
  // bytes. 512 + 1 needs a second block and gives 3.
  const Case cases[] = {
      {510, 2, 1024},
      {511, 2, 1025},  // the second 0x1A spills into block 2
      {512, 3, 1026},
      {1, 2, 515},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Creating the table anew in each pass puts the value at block 1 again.
    ASSERT_TRUE(db().Create("m", {{"nr", "C", 4, 0}, {"ab", "M", 10, 0}}).ok());
    ASSERT_TRUE(db().Append().ok());
    std::string value(c.length, 'v');
    ASSERT_TRUE(db().Replace(F("ab"), value).ok());
    std::string back;
    ASSERT_TRUE(db().Memo(F("ab"), &back).ok());
    EXPECT_EQ(back, value);
    ASSERT_TRUE(db().CloseAll().ok());
    std::string dbt = Bytes("m.dbt");
    ASSERT_EQ(dbt.size(), c.file_length);
    EXPECT_EQ(dbt.substr(512, c.length), value);
    // The file stops right after the two end bytes; the last block is not padded.
    EXPECT_EQ(dbt.substr(512 + c.length), "\x1a\x1a");
    EXPECT_EQ(NextFree(), c.next_free);
    EXPECT_EQ(Reference(1), "         1");
    ExpectSound();
  }
}

TEST_F(MemoTest, NextValueOverwritesTheSpilledTerminator) {
  ASSERT_TRUE(db().Append().ok());
  ASSERT_TRUE(db().Replace(F("ab"), std::string(511, 'a')).ok());
  ASSERT_TRUE(db().Append().ok());
  ASSERT_TRUE(db().Replace(F("ab"), "b").ok());
  ASSERT_TRUE(db().CloseAll().ok());
  std::string dbt = Bytes("m.dbt");
  EXPECT_EQ(dbt.size(), 1024u + 3);
  // The first value fills bytes 512 to 1022, with its end bytes at 1023 and 1024. The second value
  // starts at 1024 and replaces the spilled one; the end byte at 1023 is enough to read the first
  // value back.
  EXPECT_EQ(dbt.substr(1024), "b\x1a\x1a");
  EXPECT_EQ(Reference(2), "         2");
  ASSERT_TRUE(db().Use("m").ok());
  std::string back;
  ASSERT_TRUE(db().Memo(F("ab"), &back).ok());
  EXPECT_EQ(back, std::string(511, 'a'));
}

TEST_F(MemoTest, EmptyTextIsBlockZeroAndWritesNothing) {
  ASSERT_TRUE(db().Append().ok());
  ASSERT_TRUE(db().Replace(F("ab"), "").ok());
  ASSERT_TRUE(db().CloseAll().ok());
  EXPECT_EQ(Bytes("m.dbt").size(), 512u);
  // An empty value is stored as a blank reference, not as the digit 0.
  EXPECT_EQ(Reference(1), std::string(10, ' '));
}

TEST_F(MemoTest, ReplacesAccumulateCopiesUntilPack) {
  ASSERT_TRUE(db().Append().ok());
  for (const char* v : {"first", "second", "third"}) {
    ASSERT_TRUE(db().Replace(F("ab"), v).ok());
  }
  ASSERT_TRUE(db().Skip().ok());
  ASSERT_TRUE(db().CloseAll().ok());
  EXPECT_EQ(NextFree(), 4u);
  // The three values lie in blocks 1, 2 and 3. The last begins at 1536 and takes 5 + 2 bytes.
  EXPECT_EQ(Bytes("m.dbt").size(), 3 * 512u + 7);
  EXPECT_EQ(Reference(1), "         3");
  ASSERT_TRUE(db().Use("m").ok());
  ASSERT_TRUE(db().Pack().ok());
  ASSERT_TRUE(db().CloseAll().ok());
  std::string dbt = Bytes("m.dbt");
  EXPECT_EQ(dbt.size(), 512u + 6);
  // A packed value is followed by one end byte, where Replace writes two.
  EXPECT_EQ(dbt.substr(512), "third\x1a");
  EXPECT_EQ(NextFree(), 2u);
  EXPECT_EQ(Reference(1), "         1");
  ExpectSound();
}

TEST_F(MemoTest, PackKeepsValuesOfLiveRecordsInRecordOrder) {
  AppendTexts("nr", {"r1", "r2", "r3"});
  // Values written in the order r3, r1, r2; r2 is then deleted.
  const std::pair<std::int64_t, std::string> writes[] = {
      {3, std::string(600, 'c')}, {1, "a"}, {2, "b"}};
  for (const auto& [record, value] : writes) {
    ASSERT_TRUE(db().GoTo(record).ok());
    ASSERT_TRUE(db().Replace(F("ab"), value).ok());
  }
  ASSERT_TRUE(db().GoTo(2).ok());
  ASSERT_TRUE(db().Delete().ok());
  ASSERT_TRUE(db().Pack().ok());
  EXPECT_EQ(db().RecCount(), 2);
  ASSERT_TRUE(db().CloseAll().ok());
  std::string dbt = Bytes("m.dbt");
  // The header is taken from the file itself, so this comparison covers the values alone; the next
  // free block is checked separately.
  std::string expected = Bytes("m.dbt").substr(0, 512);
  // The gap up to the next block is filled with zeros: 2 + 510 = 512. The 601 bytes that follow
  // cover blocks 2 and 3, so block 4 is free.
  expected += "a\x1a" + std::string(510, '\0');
  expected += std::string(600, 'c') + "\x1a";
  EXPECT_EQ(dbt, expected);
  EXPECT_EQ(NextFree(), 4u);
  EXPECT_EQ(Reference(1), "         1");
  EXPECT_EQ(Reference(2), "         2");
  ExpectSound();
  ASSERT_TRUE(db().Use("m").ok());
  // The former record 3 has become record 2.
  ASSERT_TRUE(db().GoTo(2).ok());
  std::string back;
  ASSERT_TRUE(db().Memo(F("ab"), &back).ok());
  EXPECT_EQ(back, std::string(600, 'c'));
}

TEST_F(MemoTest, ValueHoldingAnEndByteReadsBackCutThere) {
  ASSERT_TRUE(db().Append().ok());
  // The literal is split because c and d are hex digits and would otherwise be read as part of the
  // \x1a escape. The length 5 is given explicitly.
  ASSERT_TRUE(db().Replace(F("ab"), std::string("ab\x1a"
                                                "cd",
                                                5))
                  .ok());
  std::string back;
  ASSERT_TRUE(db().Memo(F("ab"), &back).ok());
  EXPECT_EQ(back, "ab");
}

// A damaged next-free block must neither send new values gigabytes past
// the end of the file nor onto values already there.
TEST_F(MemoTest, DamagedNextFreeBlockIsTakenBackToTheEndOfTheFile) {
  ASSERT_TRUE(db().Append().ok());
  ASSERT_TRUE(db().Replace(F("ab"), std::string(600, 'a')).ok());  // 1..2
  ASSERT_TRUE(db().CloseAll().ok());
  // The first pass makes the number 0x7F0000FF, far beyond the file; the second makes it 1, where
  // the 600 bytes already lie. Both times the new value must go to block 3, the first block
  // boundary at or after the end of the file.
  for (std::uint8_t damaged : {0xFF, 0x01}) {
    SCOPED_TRACE(static_cast<int>(damaged));
    testutil::SetByte(fs(), "m.dbt", 0, damaged);
    testutil::SetByte(fs(), "m.dbt", 3, damaged == 0xFF ? 0x7F : 0);
    ASSERT_TRUE(db().Use("m").ok());
    ASSERT_TRUE(db().Append().ok());
    ASSERT_TRUE(db().Replace(F("ab"), "next").ok());
    ASSERT_TRUE(db().CloseAll().ok());
    std::string dbt = Bytes("m.dbt");
    EXPECT_EQ(dbt.size(), 3 * 512u + 6);
    EXPECT_EQ(dbt.substr(3 * 512), "next\x1a\x1a");
    EXPECT_EQ(dbt.substr(512, 600), std::string(600, 'a'));
    // Cutting at 1536 leaves the first value whole and makes block 3 the end again for the second
    // pass.
    testutil::TruncateTo(fs(), "m.dbt", 3 * 512);  // drop "next" again
  }
}

}  // namespace
}  // namespace tablestore
