#include "report/base/fraction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "text/number.h"

namespace report {
namespace {

// The network stage's own arithmetic: the field's text read back, the
// share added, the sum stored as text with six decimals.
std::int64_t StoredThroughText(std::int64_t millionths, double share) {
  const std::string before = text::Str(static_cast<double>(millionths) / 1e6,
                                       30, 6);  // what the field holds
  const double sum = text::Val(before).value + share;
  const std::string after = text::Str(sum, 30, 6);
  std::int64_t out = 0;
  for (char c : after) {
    if (c >= '0' && c <= '9') out = out * 10 + (c - '0');
  }
  return out;
}

TEST(AddShare, FollowsTheExamplesOfTheNetworkStage) {
  struct Case {
    std::int64_t addresses;
    std::int64_t visits;
    std::int64_t millionths;
  };
  constexpr Case kCases[] = {
      {2, 1, 500000},  // 0.5
      {3, 1, 222222},  // 2/9
      {3, 2, 444444},  // A, A, B: the pair A, B twice
      {4, 1, 125000},  // 0.125
      {2001, 1, 0},    // below half a millionth: rounds away
      {2000, 1, 0},    // 2/2000^2 as a double lies just below the tie
      {1999, 1, 1},
      {3, 10, 2222220},  // the rounding of every addition adds up
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.addresses);
    std::int64_t m = 0;
    for (std::int64_t i = 0; i < c.visits; ++i) {
      m = AddShare(m, PairShare(c.addresses));
    }
    EXPECT_EQ(m, c.millionths);
  }
}

TEST(AddShare, AgreesWithTheTextRoundTripOnRandomSums) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::int64_t> start(0, 99'999'999'999);
  std::uniform_int_distribution<std::int64_t> addresses(2, 5000);
  for (int i = 0; i < 200000; ++i) {
    const std::int64_t m =
        i % 3 == 0 ? start(random) % 5'000'000 : start(random);
    const double share = PairShare(addresses(random));
    ASSERT_EQ(AddShare(m, share), StoredThroughText(m, share))
        << m << " + " << share;
  }
}

TEST(AddShare, RoundsTiesHalfAwayFromZeroOnTheExactValue) {
  // 0.0000005 is not exact in binary: its double lies below or above the
  // tie, and the stored value follows the exact binary value.
  for (std::int64_t n : {1000, 1414, 2000, 2001, 2828, 4000}) {
    SCOPED_TRACE(n);
    for (std::int64_t m : {0, 1, 499999, 1000000, 123456789}) {
      EXPECT_EQ(AddShare(m, PairShare(n)), StoredThroughText(m, PairShare(n)));
    }
  }
}

TEST(FormatMillionths, WritesSixDecimals) {
  EXPECT_EQ(FormatMillionths(0), "0.000000");
  EXPECT_EQ(FormatMillionths(222222), "0.222222");
  EXPECT_EQ(FormatMillionths(3166667), "3.166667");
  EXPECT_EQ(FormatMillionths(1000000), "1.000000");
  EXPECT_EQ(FormatMillionths(123456000001), "123456.000001");
}

}  // namespace
}  // namespace report
