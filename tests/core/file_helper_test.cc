#include "core/file_helper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "testutil/temp_dir.h"

namespace core {
namespace {

std::vector<std::uint8_t> Piece(std::size_t size, int seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(seed * 31 + i);
  }
  return bytes;
}

std::string Contents(const std::string& path) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// Writes handed over land in the order given, overlapping ones too, and
// more than the helper may hold at once only makes the caller wait.
TEST(FileHelper, WritesBehindLandInTurn) {
  testutil::ScopedTempDir dir;
  const std::string path = dir.File("f.dbf");
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    int reading_ahead = 0;
    FileHelper helper(
        fd, [](std::uint64_t, std::size_t) {}, &reading_ahead);
    constexpr std::size_t kPiece = 64 * 1024;
    const std::size_t pieces = 3 * PosixOptions{}.write_behind / kPiece;
    for (std::size_t p = 0; p < pieces; ++p) {
      // Each piece but the first also overwrites half of the one before.
      const std::uint64_t at = p * kPiece / 2;
      const std::vector<std::uint8_t> bytes =
          Piece(kPiece, static_cast<int>(p));
      ASSERT_TRUE(helper.WriteBehind(at, bytes));
      expected.resize(std::max<std::size_t>(expected.size(), at + kPiece));
      std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
      if (p % 17 == 0) helper.AdviseDontNeed(0, at);
    }
    std::vector<FileHelper::Write> held;
    helper.AwaitWrites(0, UINT64_MAX, &held);
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(Contents(path), expected);
  }
  ::close(fd);
}

// A write that fails is not lost: it and every write taken after it are
// held, in turn, for the caller to write itself. Writes on a descriptor
// opened for reading fail.
TEST(FileHelper, AFailedWriteIsHeldWithEveryLaterOne) {
  testutil::ScopedTempDir dir;
  const std::string path = dir.File("f.dbf");
  int fd = ::open(path.c_str(), O_RDONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  {
    int reading_ahead = 0;
    FileHelper helper(
        fd, [](std::uint64_t, std::size_t) {}, &reading_ahead);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      // Once the first has failed, the helper takes no more (which of them
      // it took before depends on its pace).
      std::vector<std::uint64_t> taken;
      const std::uint64_t offsets[] = {0, 500, 200};
      for (int i = 0; i < 3; ++i) {
        if (helper.WriteBehind(offsets[i], Piece(100, i))) {
          taken.push_back(offsets[i]);
        }
      }
      ASSERT_FALSE(taken.empty());
      EXPECT_EQ(taken[0], 0u);
      // Waiting for the first write waits for all once it has failed.
      std::vector<FileHelper::Write> held;
      helper.AwaitWrites(0, 1, &held);
      ASSERT_EQ(held.size(), taken.size());
      for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i].offset, taken[i]);
        EXPECT_EQ(held[i].bytes, Piece(100, static_cast<int>(i)));
      }
      // The caller has them now: nothing is held twice.
      helper.AwaitWrites(0, UINT64_MAX, &held);
      EXPECT_TRUE(held.empty());
    }
  }
  ::close(fd);
}

}  // namespace
}  // namespace core
