#include "core/file_streaming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace core {
namespace {

using Range = std::pair<std::uint64_t, std::uint64_t>;

PosixOptions Small() {
  PosixOptions options;
  options.window = 100;
  options.max_gap = 10;
  options.read_ahead_after = 50;
  return options;
}

// A file written front to back starts the write-out of each window it
// completes and drops the window before the one before; writes off the
// front (a header, a gap past max_gap) change nothing; a cut moves the
// front back.
TEST(WriteWindows, AdvisesWindowByWindowBehindTheFront) {
  WriteWindows windows(0, Small());
  std::vector<Range> advice;
  auto write = [&](std::uint64_t at, std::size_t n) {
    advice.clear();
    windows.Wrote(at, n, [&](std::uint64_t b, std::uint64_t e) {
      advice.emplace_back(b, e);
    });
    return advice;
  };
  EXPECT_EQ(write(0, 60), std::vector<Range>{});
  EXPECT_EQ(write(65, 40), (std::vector<Range>{{0, 100}, {0, 0}}));
  EXPECT_EQ(write(0, 8), std::vector<Range>{});      // the header: no advice
  EXPECT_EQ(write(200, 100), std::vector<Range>{});  // a gap past max_gap
  EXPECT_EQ(windows.front(), 105u);
  EXPECT_EQ(write(105, 200), (std::vector<Range>{{100, 300}, {0, 100}}));
  EXPECT_EQ(write(305, 100), (std::vector<Range>{{300, 400}, {0, 200}}));
  windows.Cut(150);
  EXPECT_EQ(windows.front(), 150u);
  EXPECT_TRUE(windows.CarriesFrontOn(160));
  EXPECT_FALSE(windows.CarriesFrontOn(161));
  EXPECT_EQ(write(150, 60), (std::vector<Range>{{100, 200}, {0, 0}}));
}

// A file opened at its length goes on from there.
TEST(WriteWindows, AFileOpenedAtItsLengthGoesOnFromThere) {
  WriteWindows windows(250, Small());
  std::vector<Range> advice;
  windows.Wrote(250, 60, [&](std::uint64_t b, std::uint64_t e) {
    advice.emplace_back(b, e);
  });
  EXPECT_EQ(advice, (std::vector<Range>{{200, 300}, {100, 100}}));
}

TEST(ReadWindows, DropsAWindowBehindTheReaderAndStartsOverAfterAJump) {
  ReadWindows windows(Small());
  std::vector<Range> advice;
  auto read = [&](std::uint64_t at, std::size_t n) {
    advice.clear();
    windows.Read(at, n, [&](std::uint64_t b, std::uint64_t e) {
      advice.emplace_back(b, e);
    });
    return advice;
  };
  EXPECT_EQ(read(0, 150), std::vector<Range>{});
  EXPECT_EQ(read(150, 60), (std::vector<Range>{{0, 100}}));
  EXPECT_EQ(read(210, 50), std::vector<Range>{});
  EXPECT_EQ(read(260, 50), (std::vector<Range>{{100, 200}}));
  EXPECT_EQ(read(1000, 150), std::vector<Range>{});  // a jump: starts over
  EXPECT_EQ(read(1150, 100), (std::vector<Range>{{1000, 1100}}));
}

// Read-ahead is wanted once the latest run front to back is long enough and
// the read was full; two walks side by side each keep their run; reads
// beside a running read-ahead are allowed up to the same length.
TEST(ReadRuns, WantsReadAheadAfterALongEnoughRun) {
  ReadRuns runs(Small());
  EXPECT_FALSE(runs.Follow(0, 30, true));
  EXPECT_FALSE(runs.Follow(500, 30, true));  // a second walk
  EXPECT_TRUE(runs.Follow(30, 30, true));    // the first goes on: 60 bytes
  EXPECT_EQ(runs.end(), 60u);
  EXPECT_FALSE(runs.Follow(530, 10, true));   // the second: 40 bytes
  EXPECT_FALSE(runs.Follow(540, 20, false));  // short: the end of the file
  EXPECT_TRUE(runs.Follow(560, 10, true));
  EXPECT_TRUE(runs.ReadBeside(30));
  EXPECT_TRUE(runs.ReadBeside(30));
  EXPECT_FALSE(runs.ReadBeside(1));  // 60 bytes beside: the reader has left
  runs.Served();
  EXPECT_TRUE(runs.ReadBeside(1));
}

}  // namespace
}  // namespace core
