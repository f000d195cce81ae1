/*
 * Pins the string helpers of text/text.h to exact results, byte by byte. Positions are 1-based and
 * 0 means not found, so a result of At can go straight into Substr, and the tests fix what comes
 * out when the separator is missing. Most cases pair a literal input with its result; the searches
 * are also checked against std::string on random texts. The tests share no state.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace text {
namespace {

// A start of 0 reads as 1, and a negative start counts back from the end but no further than the
// first byte: -4 on "abcdef" begins at byte 3, while -4 on "ab" gives the whole text.
TEST(Substr, FollowsItsEdgeRules) {
  struct Case {
    const char* s;
    std::int64_t start;
    std::int64_t count;  // -100: no count given
    const char* expected;
  };
  const Case cases[] = {
      {"abc", 0, 2, "ab"},
      {"abc", 4, -100, ""},
      {"abc", 2, 0, ""},
      {"abc", 1, -1, ""},
      {"abcdef", -4, -100, "cdef"},
      {"ab", -4, -100, "ab"},
      {"abc", 2, 99, "bc"},
      {"abc", 3, 1, "c"},
      {"", 1, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.s) + " " + std::to_string(c.start));
    std::string_view got =
        c.count == -100 ? Substr(c.s, c.start) : Substr(c.s, c.start, c.count);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Substr, IdiomsForAMissingSeparator) {
  // Without a comma At gives 0, so the count 0 - 1 yields nothing, start 0 + 1 keeps the whole
  // text and start 0 + 2 drops its first byte.
  std::string_view s = "abcdef";
  EXPECT_EQ(Substr(s, 1, At(",", s) - 1), "");
  EXPECT_EQ(Substr(s, At(",", s) + 1), "abcdef");
  EXPECT_EQ(Substr(s, At(",", s) + 2), "bcdef");
  EXPECT_EQ(Substr(s, 1, At(", ", s) + 3), "abc");
  std::string_view t = "ab,";
  EXPECT_EQ(Substr(t, At(",", t) + 1), "");
  EXPECT_EQ(Substr(t, At(",", t) + 2), "");
}

TEST(AtRat, FindFirstAndLast) {
  EXPECT_EQ(At("", "abc"), 0);
  EXPECT_EQ(At(",", "abc"), 0);
  EXPECT_EQ(At("abcd", "abc"), 0);
  EXPECT_EQ(At("b", "abcb"), 2);
  EXPECT_EQ(Rat(",", "a,b,c"), 4);
  EXPECT_EQ(Rat("", "a,b,c"), 0);
  EXPECT_FALSE(Contains("", "abc"));
  EXPECT_TRUE(Contains("PT", "PT "));
  EXPECT_FALSE(Contains("PT ", "\xEFPT"));
}

// At, Rat and Contains find what the standard search finds, for needles
// of one byte, a few and many, over texts where partial matches abound.
TEST(Search, AgreesWithTheStandardSearch) {
  std::mt19937 random(3);
  auto text_of = [&](std::size_t length) {
    std::string t;
    for (std::size_t i = 0; i < length; ++i) t += "ab, "[random() % 4];
    return t;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string s = text_of(random() % 40);
    // The needle has at least one byte because the two searches differ on an empty one: At gives
    // 0, std::string::find gives offset 0, which would be expected as 1. It may be longer than the
    // text.
    const std::string needle = text_of(1 + random() % 10);
    const std::size_t found = s.find(needle);
    const std::size_t found_last = s.rfind(needle);
    SCOPED_TRACE("\"" + needle + "\" in \"" + s + "\"");
    EXPECT_EQ(At(needle, s), found == std::string::npos
                                 ? 0
                                 : static_cast<std::int64_t>(found) + 1);
    EXPECT_EQ(Rat(needle, s), found_last == std::string::npos
                                  ? 0
                                  : static_cast<std::int64_t>(found_last) + 1);
    EXPECT_EQ(Contains(needle, s), found != std::string::npos);
  }
}

TEST(TrimCase, TouchOnlyWhatTheyShould) {
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(" a "), " a");
  EXPECT_EQ(Trim("a\t"), "a\t");
  // Any byte but the blank ends the trim, past ASCII and zero included.
  for (const std::string& kept :
       {std::string("\x80"), std::string("\xFF"), std::string(1, '\0')}) {
    EXPECT_EQ(Trim(kept + std::string(20, ' ')), kept);
  }
  // Runs of blanks shorter than, equal to and longer than a word of 8 and
  // a block of 16; text ending anywhere in a block.
  for (std::size_t text : {0, 1, 7, 8, 9, 15, 16, 17, 31}) {
    for (std::size_t blanks : {0, 1, 7, 8, 9, 15, 16, 17, 32, 33, 250}) {
      // The " y" puts a blank inside the kept text, so a trim that stops at the wrong blank shows
      // up. With text 0 the input is blanks only.
      const std::string kept = std::string(text, 'x') + (text ? " y" : "");
      EXPECT_EQ(Trim(kept + std::string(blanks, ' ')), kept)
          << text << " + " << blanks;
    }
  }
  EXPECT_EQ(Ltrim("\ta"), "a");
  EXPECT_EQ(Ltrim(" \r\n\tab "), "ab ");
  EXPECT_EQ(Upper("Zürich ab"), "ZüRICH AB");
  EXPECT_EQ(Lower("ÀBC"), "Àbc");
}

TEST(Compare, PrefixRulesWithExactOff) {
  EXPECT_TRUE(PrefixEqual("abc", "ab"));
  EXPECT_FALSE(PrefixEqual("ab", "abc"));
  EXPECT_TRUE(PrefixEqual("abc", ""));
  EXPECT_FALSE(PrefixEqual("", "a"));
  EXPECT_TRUE(PrefixEqual("", ""));
  EXPECT_FALSE(ExactEqual("abc ", "abc"));
  // The second operand sets the length compared, so swapping the operands turns 0 into -1.
  EXPECT_EQ(Compare("abc", "ab"), 0);
  EXPECT_EQ(Compare("ab", "abc"), -1);
  EXPECT_EQ(Compare("", "a"), -1);
  EXPECT_EQ(Compare("a", ""), 0);
  EXPECT_EQ(Compare("\xC3", "z"), 1);  // unsigned bytes
  EXPECT_TRUE(GreaterThanBlank("a"));
  EXPECT_FALSE(GreaterThanBlank(" a"));
  EXPECT_FALSE(GreaterThanBlank(""));
  EXPECT_FALSE(GreaterThanBlank("\x01z"));
  // SUBSTR(x, LEN(x), 1) = "." is false for an empty x.
  EXPECT_FALSE(PrefixEqual(Substr("", 0, 1), "."));
}

TEST(Strtran, ScansLeftToRightWithoutOverlap) {
  EXPECT_EQ(Strtran("a|||b|||", "|||", ""), "ab");
  // Matches are taken at bytes 1 and 3; the one at byte 2 overlaps the first and is passed over.
  EXPECT_EQ(Strtran("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(Strtran("||||", "|||", ""), "|");
  EXPECT_EQ(Strtran("ab", "abc", ""), "ab");
  EXPECT_EQ(Strtran("abc", "", "x"), "abc");
  EXPECT_EQ(Strtran("a,b", ",", ""), "ab");
  EXPECT_EQ(Space(3), "   ");
  EXPECT_EQ(Space(-1), "");
}

}  // namespace
}  // namespace text
