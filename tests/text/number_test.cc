#include "text/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace text {
namespace {

TEST(Str, FormatsInItsDisplayWidth) {
  struct Case {
    double value;
    int width;
    int decimals;
    const char* expected;
  };
  const Case cases[] = {
      {7, 10, 0, "         7"},
      {-5, 10, 0, "        -5"},
      {0.5, 12, 6, "    0.500000"},
      {-0.5, 10, 1, "      -0.5"},
      {7, 4, 0, "   7"},
      {12345, 4, 0, "****"},
      {999999, 6, 0, "999999"},
      {1000000, 6, 0, "******"},
      // Halves round away from zero from the exact binary value: 0.0078125
      // is exact, so it rounds up although printf would round to even.
      {0.0078125, 12, 6, "    0.007813"},
      {-0.0078125, 12, 6, "   -0.007813"},
      {2.0 / 9.0, 12, 6, "    0.222222"},
      {4.0 / 9.0, 12, 6, "    0.444444"},
      {2.5, 5, 0, "    3"},
      {-2.5, 5, 0, "   -3"},
      // 1.005 is stored as 1.00499999999999989..., which rounds down.
      {1.005, 6, 2, "  1.00"},
      {-0.0000001, 12, 6, "    0.000000"},
      {0, 6, 0, "     0"},
      {3.1666666, 12, 6, "    3.166667"},
      // Whole values: digits, then the decimals as zeros; the sign counts
      // towards the width, and a negative zero shows as 0.
      {-0.0, 4, 0, "   0"},
      {-0.0, 6, 2, "  0.00"},
      {0, 1, 0, "0"},
      {42, 8, 3, "  42.000"},
      {-42, 7, 3, "-42.000"},
      {-42, 6, 3, "******"},
      {-12345, 5, 0, "*****"},
      {-12345, 6, 0, "-12345"},
      {1e15, 16, 0, "1000000000000000"},
      {9007199254740991.0, 16, 0, "9007199254740991"},
      {9007199254740992.0, 16, 0, "9007199254740992"},
      {1e18, 19, 0, "1000000000000000000"},
      {-1e18, 22, 1, "-1000000000000000000.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Str(c.value, c.width, c.decimals), c.expected);
  }
}

// Away from exact halves, where the two rounding rules part, the exact
// rounding gives what printf gives: random values of every size, in every
// width and number of places, against printf's digits.
TEST(Str, MatchesPrintfAwayFromHalves) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 20000; ++i) {
    const double scale = std::pow(10.0, static_cast<int>(random() % 22) - 9);
    const double value = (random() % 2 ? -1 : 1) * unit(random) * scale;
    const int decimals = static_cast<int>(random() % 8);
    const int width = 1 + static_cast<int>(random() % 24);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string expected = buf;
    if (expected[0] == '-' &&
        expected.find_first_not_of("-0.") == std::string::npos) {
      expected.erase(0, 1);  // a value that rounds to zero shows no sign
    }
    expected = expected.size() > static_cast<std::size_t>(width)
                   ? std::string(static_cast<std::size_t>(width), '*')
                   : std::string(width - expected.size(), ' ') + expected;
    ASSERT_EQ(Str(value, width, decimals), expected)
        << value << " in " << width << "." << decimals;
  }
}

TEST(Str, WholeNumbersShowInTenOrTwenty) {
  EXPECT_EQ(Str(Whole(42)), "        42");
  EXPECT_EQ(Str(Whole(1000000000)).size(), 20u);
}

TEST(Val, ReadsTheLeadingNumber) {
  struct Case {
    const char* s;
    double value;
    int decimals;
  };
  const Case cases[] = {
      {"2001", 2001, 0}, {" 1999", 1999, 0}, {"12AB", 12, 0},
      {"AB12", 0, 0},    {"", 0, 0},         {"- 5", 0, 0},
      {"-5", -5, 0},     {"1.5", 1.5, 1},    {".5", 0.5, 1},
      {"1,5", 1, 0},     {"1.2.3", 1.2, 1},  {"\t\r\n+7x", 7, 0},
      {"******", 0, 0},  {"  ", 0, 0},       {"19xx", 19, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    Number n = Val(c.s);
    EXPECT_DOUBLE_EQ(n.value, c.value);
    EXPECT_EQ(n.decimals, c.decimals);
  }
}

// Every value is the double nearest its decimal digits, bit for bit as
// strtod reads them: short and long runs of digits, the point anywhere,
// leading zeros, and runs past what a double holds exactly.
TEST(Val, GivesTheDoubleNearestItsDigits) {
  std::mt19937_64 random(7);
  std::vector<std::string> numbers = {
      "0.1",
      "0.3",
      "2.675",
      "9007199254740993",
      "999999999999999",
      "0.000000000000000000001",
      "123456789012345.6",
      "1.",
      "00000000000000000001.5",
      "179769313486231570000000000000000000000"};
  for (int i = 0; i < 200000; ++i) {
    const int length = 1 + static_cast<int>(random() % 24);
    std::string n;
    for (int d = 0; d < length; ++d)
      n += static_cast<char>('0' + random() % 10);
    if (random() % 2 == 0) {
      const auto at = static_cast<std::ptrdiff_t>(random() % (n.size() + 1));
      n.insert(n.begin() + at, '.');
    }
    numbers.push_back(n);
  }
  for (const std::string& n : numbers) {
    for (const char* sign : {"", "-"}) {
      const std::string s = std::string(sign) + n;
      const double expected = std::strtod(s.c_str(), nullptr);
      const double got = Val(s).value;
      ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
          << s << ": " << got << " against " << expected;
    }
  }
}

}  // namespace
}  // namespace text
