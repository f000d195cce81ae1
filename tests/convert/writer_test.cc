/*
 * Checks how records become tagged text and how that text is spread over files of limited size.
 * LayOut and Padding are called on plain values and their strings compared. CorpusWriter works in
 * a directory made afresh for each test: Add takes the text before a record and the record, Finish
 * takes the closing text, and then the files named by outputs() are read back from disk.
 */
#include "convert/writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace convert {
namespace {

// Binary mode keeps CR LF as it is on disk. A file that cannot be opened gives an empty string, so
// it shows up as a failed comparison.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(WriterTest, LayOutWritesContinuationLinesAndEndsWithEr) {
  Record r;
  r.fields = {{"PT", {"J"}},
              {"AU", {"Smith, J", "", "Jones, K"}},
              {"TI", {"Line\r\none\ttab"}}};
  // The empty author gives no line, not a blank continuation. CR and LF are blanked one by one,
  // hence two spaces after "Line".
  EXPECT_EQ(LayOut(r),
            "PT J\nAU Smith, J\n   Jones, K\nTI Line  one tab\nER\n");
}

// Values are checked eight bytes at a time: a control byte is mended in
// any place of a word and in the bytes after the last whole word, and
// every other byte (UTF-8, 0x80 to 0xFF, "~") is kept.
TEST(WriterTest, LayOutBlanksEveryControlByteAndKeepsTheRest) {
  const std::string keep = "Caf\xC3\xA9 ~\x80\xFF\x9F\xA0 !/0?@[`{";
  // Lengths on both sides of a word: 7 has no whole word, 8 just one, 9 one byte over, and 23 two
  // words and seven bytes.
  for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 23u}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char control : {'\0', '\x01', '\x1F', '\x7F'}) {
        std::string value;
        for (std::size_t i = 0; i < length; ++i) {
          value += keep[i % keep.size()];
        }
        std::string want = value;
        value[at] = control;
        want[at] = ' ';
        Record r;
        r.fields = {{"TI", {value}}};
        EXPECT_EQ(LayOut(r), "TI " + want + "\nER\n")
            << length << " " << at << " " << int{control};
        r.fields = {{"TI", {want}}};
        EXPECT_EQ(LayOut(r), "TI " + want + "\nER\n");
      }
    }
  }
}

// The shortest padding is "ZZ x" and a line end, five bytes with LF. So 95 can be filled to 100,
// but 96 has to go on to 200. A length already at a multiple still gets a padding line.
TEST(WriterTest, PaddingMakesAMultipleOf100) {
  for (std::uint64_t length : {0u, 1u, 95u, 96u, 97u, 99u, 100u, 12345u}) {
    for (std::string_view end : {"\n", "\r\n"}) {
      const std::string pad = Padding(length, end);
      EXPECT_EQ((length + pad.size()) % 100, 0u) << length;
      EXPECT_EQ(pad.substr(0, 4), "ZZ x");
      EXPECT_EQ(pad.substr(pad.size() - end.size()), end);
    }
  }
}

class CorpusWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time out of each other's files.
    dir_ = ::testing::TempDir() + "/corpus-writer-" +
           std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(CorpusWriterTest, OnePartIsDataTxt) {
  CorpusWriter writer(dir_, 1000);
  ASSERT_TRUE(writer.Add("FN X\n", "PT J\nER").ok());
  // The record before had no line end: one comes before the next.
  ASSERT_TRUE(writer.Add("", "PT J\nER\n").ok());
  ASSERT_TRUE(writer.Finish("EF").ok());
  EXPECT_EQ(writer.outputs(), (std::vector<std::string>{"data.txt"}));
  EXPECT_EQ(Slurp(dir_ + "/data.txt"), "FN X\nPT J\nER\nPT J\nER\nEF");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/part-001"));
}

// A record is 55 bytes. Two with the blank line between take 112, and a third would make 169, past
// the limit of 150, so five records need three parts.
TEST_F(CorpusWriterTest, PartsCutBeforeARecordAndPadded) {
  const std::string record =
      "PT J\r\nTI " + std::string(40, 't') + "\r\nER\r\n";
  CorpusWriter writer(dir_, 150);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(writer.Add(i == 0 ? "" : "\r\n", record).ok());
  }
  ASSERT_TRUE(writer.Finish("").ok());
  ASSERT_EQ(writer.outputs(),
            (std::vector<std::string>{"part-001", "part-002", "part-003"}));
  std::string joined;
  for (const std::string& part : writer.outputs()) {
    std::string bytes = Slurp(dir_ + "/" + part + "/data.txt");
    if (part != "part-003") {
      EXPECT_EQ(bytes.size() % 100, 0u);
      EXPECT_LE(bytes.size(), 250u);
      // The padding is the last line of a part and no record holds "ZZ ", so this cuts off the
      // padding alone.
      bytes.erase(bytes.rfind("ZZ "));
    }
    if (part != "part-001") {
      // The blank line before a record that opens a part stays at the end of the part before,
      // ahead of its padding.
      EXPECT_EQ(bytes.substr(0, 3), "PT ");
    }
    joined += bytes;
  }
  std::string whole = record;
  for (int i = 1; i < 5; ++i) whole += "\r\n" + record;
  EXPECT_EQ(joined, whole);
}

}  // namespace
}  // namespace convert
