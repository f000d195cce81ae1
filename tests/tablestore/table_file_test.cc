// Bytes of table and memo files as the store writes them.
#include <string>

#include "table_fixture.h"

namespace tablestore {
namespace {

// Compares whole files or single records with bytes put together by hand, so a change in the
// stored layout fails here even if the store can still read its own output. Each table is closed
// before its bytes are fetched, which completes the header and the end mark. Hex is applied to
// both sides of the full comparison, so that a mismatch prints legibly despite the zero bytes.
std::string Hex(std::string_view bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    // The unsigned loop variable keeps bytes from 0x80 up positive: 0xd6 gives indexes 13 and 6,
    // where a negative value would index before the digits.
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// The name overwrites leading zero bytes, so the rest of its space stays zero. A width is passed
// in two parts, low byte first.
std::string Descriptor(std::string name, char type, int low, int high) {
  std::string d(32, '\0');
  d.replace(0, name.size(), name);
  d[11] = type;
  d[16] = static_cast<char>(low);
  d[17] = static_cast<char>(high);
  return d;
}

using TableFileTest = TableTest;

TEST_F(TableFileTest, EmptyDataTableIsNinetyNineBytes) {
  Make("data", {{"data", "c", 210, 0}, {"fieldn", "C", 3, 0}});
  ASSERT_TRUE(db().CloseAll().ok());
  std::string expected;
  expected += std::string("\x03\x7c\x03\x05", 4);  // version, 2024-03-05
  // The explicit lengths are needed because a string built from the literal alone would end at its
  // first zero byte.
  expected += std::string("\0\0\0\0", 4);          // no records
  // Two little-endian numbers: header length 32 + 2 * 32 + 2 = 98, and record length 1 + 210 + 3 =
  // 214.
  expected += std::string("\x62\x00\xd6\x00", 4);  // 98, 214
  expected += std::string(20, '\0');
  expected += Descriptor("DATA", 'C', 210, 0);
  expected += Descriptor("FIELDN", 'C', 3, 0);
  expected += std::string("\x0d\x00\x1a", 3);
  ASSERT_EQ(expected.size(), 99u);
  EXPECT_EQ(Hex(Bytes("data.dbf")), Hex(expected));
}

TEST_F(TableFileTest, StoresFieldEncodings) {
  Make("t", {{"c5", "C", 5, 0},
             {"c254", "C", 254, 0},
             {"n4", "N", 4, 0},
             {"n12", "N", 12, 6},
             {"wide", "C", 300, 0}});
  ASSERT_TRUE(db().Append().ok());
  ASSERT_TRUE(db().Replace(F("c5"), "abc").ok());
  // 300 characters go into a field of 254; the surplus is cut without a report.
  ASSERT_TRUE(db().Replace(F("c254"), std::string(300, 'x')).ok());
  ASSERT_TRUE(db().Replace(F("n4"), 7.0).ok());
  ASSERT_TRUE(db().Replace(F("n12"), 0.5).ok());
  ASSERT_TRUE(db().CloseAll().ok());
  std::string bytes = Bytes("t.dbf");
  std::size_t header = 32 + 5 * 32 + 2;
  std::string record = bytes.substr(header, 1 + 5 + 254 + 4 + 12 + 300);
  // The first byte is the deletion flag, blank for a live record.
  EXPECT_EQ(record.substr(0, 6), " abc  ");
  EXPECT_EQ(record.substr(6, 254), std::string(254, 'x'));
  EXPECT_EQ(record.substr(260, 4), "   7");
  EXPECT_EQ(record.substr(264, 12), "    0.500000");
  // This field was never replaced, so it keeps the blanks of the append.
  EXPECT_EQ(record.substr(276), std::string(300, ' '));
  // Width 300 is stored as 300 mod 256 and 300 div 256.
  EXPECT_EQ(bytes[32 + 4 * 32 + 16], static_cast<char>(44));
  EXPECT_EQ(bytes[32 + 4 * 32 + 17], static_cast<char>(1));
  EXPECT_EQ(bytes.back(), '\x1a');
  ExpectTableSound("t.dbf");
}

}  // namespace
}  // namespace tablestore
