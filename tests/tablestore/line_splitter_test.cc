/*
 * Feeds files to a LineSplitter in blocks of many sizes and compares the lines with a fixed list,
 * so where a block ends must not change the result. Both tests go through Split, which drains Next
 * after each Feed and calls Finish once at the end.
 */
#include "tablestore/line_splitter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tablestore {
namespace {

// Splits `file` fed in blocks of `block` bytes (0: one block).
std::vector<std::string> Split(const std::string& file, std::size_t width,
                               std::size_t block) {
  // An empty file skips the loop below, so only Finish is asked for a line.
  if (block == 0) block = file.size() + 1;
  LineSplitter lines(width);
  std::vector<std::string> out;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  for (std::size_t at = 0; at < file.size(); at += block) {
    const std::size_t n = std::min(block, file.size() - at);
    // The flag is true just for the block that reaches the end, where a 0x1a as last byte is
    // dropped: "ab\r\n\x1a" in twos ends with that byte alone.
    lines.Feed(std::span(bytes + at, n), at + n == file.size());
    while (lines.Next()) out.push_back(lines.line());
  }
  // Gives the last line when no CR LF closes it, as in "abc" or "ab\r".
  if (lines.Finish()) out.push_back(lines.line());
  return out;
}

struct Case {
  const char* name;
  std::string file;
  std::size_t width;
  std::vector<std::string> lines;
};

TEST(LineSplitterTest, SplitsAtCrLfOnlyWhereverTheBlocksEnd) {
  const std::vector<Case> cases = {
      {"empty", "", 4, {}},
      {"one line", "abc\r\n", 4, {"abc"}},
      {"no end", "abc", 4, {"abc"}},
      {"cut to width", "abcdef\r\nxy\r\n", 3, {"abc", "xy"}},
      {"empty lines", "\r\n\r\nab\r\n", 4, {"", "", "ab"}},
      {"lone cr and lf belong to the line", "a\rb\nc\r\n", 8, {"a\rb\nc"}},
      {"cr before crlf", "a\r\r\nb\r\n", 8, {"a\r", "b"}},
      {"last byte 0x1a left out", "ab\r\n\x1a", 4, {"ab"}},
      {"0x1a elsewhere kept", "a\x1a\r\nb\x1a", 4, {"a\x1a", "b"}},
      {"only 0x1a", "\x1a", 4, {}},
      {"cr at the end", "ab\r", 4, {"ab\r"}},
      {"cr before the final 0x1a", "ab\r\x1a", 4, {"ab\r"}},
      {"long line past width counts", "abcdef", 0, {""}},
      {"width zero", "ab\r\ncd\r\n", 0, {"", ""}},
  };
  for (const Case& c : cases) {
    // Sizes 0 and the file's length both feed one block; size 1 parts every CR from its LF.
    for (std::size_t block = 0; block <= c.file.size(); ++block) {
      EXPECT_EQ(Split(c.file, c.width, block), c.lines)
          << c.name << ", blocks of " << block;
    }
  }
}

TEST(LineSplitterTest, CrLfAcrossEveryBlockBoundaryOfALongFile) {
  std::string file;
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i) {
    std::string line(static_cast<std::size_t>(i % 13), 'a' + i % 26);
    if (i % 7 == 0) line += '\r';  // a CR that ends nothing
    file += line + "\r\n";
    // The stray CR counts toward the width: at i = 49 it follows ten letters and is cut off.
    expected.push_back(line.substr(0, 10));
  }
  for (std::size_t block : {1, 2, 3, 5, 64, 1000}) {
    EXPECT_EQ(Split(file, 10, block), expected) << "blocks of " << block;
  }
}

}  // namespace
}  // namespace tablestore
