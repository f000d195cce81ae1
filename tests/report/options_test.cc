/*
 * Pins down how a command line becomes an Options value and how bad usage is worded. Tests pass
 * arguments, without a program name, to ParseOptions, which returns true with the Options filled
 * or false with the error text set. Some tests parse several times into the same Options, so a
 * later call must not inherit settings from an earlier one.
 */
#include "report/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace report {
namespace {

TEST(ParseOptions, TakesOptionsAnywhereAndRunDirectoriesInOrder) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> dirs;
    std::string out;
    int top;
  };
  // With no arguments both directories are "." and top is 300. After "--" nothing is read as an
  // option, so "--odd" becomes a directory; a lone "-" is one even without it. 10000 is the
  // highest top accepted.
  const Case kCases[] = {
      {{}, {"."}, ".", 300},
      {{"a"}, {"a"}, ".", 300},
      {{"--out", "o", "a", "b"}, {"a", "b"}, "o", 300},
      {{"a", "--top=12", "b", "--out=x/y"}, {"a", "b"}, "x/y", 12},
      {{"--top", "10000", "--", "--odd", "-"}, {"--odd", "-"}, ".", 10000},
      {{"-"}, {"-"}, ".", 300},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.size());
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions(c.args, &o, &error)) << error;
    EXPECT_EQ(o.action, Options::Action::kReport);
    EXPECT_EQ(o.run_dirs, c.dirs);
    EXPECT_EQ(o.out_dir, c.out);
    EXPECT_EQ(o.top, c.top);
  }
}

TEST(ParseOptions, TakesAThesaurus) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"a"}, &o, &error));
  EXPECT_EQ(o.thesaurus, "");
  ASSERT_TRUE(ParseOptions({"--thesaurus", "t.txt", "a"}, &o, &error));
  EXPECT_EQ(o.thesaurus, "t.txt");
  EXPECT_EQ(o.run_dirs, (std::vector<std::string>{"a"}));
  ASSERT_TRUE(ParseOptions({"a", "--thesaurus=x/t.txt"}, &o, &error));
  EXPECT_EQ(o.thesaurus, "x/t.txt");
}

TEST(ParseOptions, TakesYearsPeriodsAndRecordLimits) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--years", "2015-2019", "--period=2",
                            "--max-institutions", "25", "--uk-nations", "a"},
                           &o, &error))
      << error;
  EXPECT_EQ(o.first_year, 2015);
  EXPECT_EQ(o.last_year, 2019);
  EXPECT_EQ(o.period, 2);
  EXPECT_EQ(o.max_institutions, 25);
  EXPECT_TRUE(o.uk_nations);
  // One year stands for a range of one year, so 2020 fills both ends. uk_nations was true after
  // the first parse and must be false again here, where the option is absent.
  ASSERT_TRUE(ParseOptions({"--years=2020"}, &o, &error));
  EXPECT_EQ(o.first_year, 2020);
  EXPECT_EQ(o.last_year, 2020);
  EXPECT_FALSE(o.uk_nations);
}

TEST(ParseOptions, HelpAndVersionWinOverTheRest) {
  Options o;
  std::string error;
  // "--bogus" alone is an error, but after "--help" the call still succeeds.
  ASSERT_TRUE(ParseOptions({"a", "--help", "--bogus"}, &o, &error));
  EXPECT_EQ(o.action, Options::Action::kHelp);
  ASSERT_TRUE(ParseOptions({"--version"}, &o, &error));
  EXPECT_EQ(o.action, Options::Action::kVersion);
  EXPECT_EQ(VersionText().back(), '\n');
}

TEST(ParseOptions, RejectsBadUsageWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // An option with a value takes the next argument even if it starts with a dash, so "-3" is a bad
  // number, not an unknown option. An empty value after "=" counts as missing for a directory or
  // file, but is quoted as '' for a number.
  const Case kCases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--top", "-3"},
       "option '--top' needs a whole number from 1 to 10000, not '-3'"},
      {{"--top", "10001"},
       "option '--top' needs a whole number from 1 to 10000, not '10001'"},
      {{"--top", "7x"},
       "option '--top' needs a whole number from 1 to 10000, not '7x'"},
      {{"--top="},
       "option '--top' needs a whole number from 1 to 10000, not ''"},
      {{"--out"}, "option '--out' needs a directory"},
      {{"--thesaurus"}, "option '--thesaurus' needs a file"},
      {{"--thesaurus="}, "option '--thesaurus' needs a file"},
      {{"--out="}, "option '--out' needs a directory"},
      {{"--version=2"}, "option '--version' takes no value"},
      {{"--uk-nations=1"}, "option '--uk-nations' takes no value"},
      {{"--years", "2019-2015"},
       "option '--years' needs two years FROM-TO (from 1000 to 2999, FROM "
       "not after TO) or one year, not '2019-2015'"},
      {{"--years"}, "option '--years' needs years FROM-TO"},
      {{"--period", "0"},
       "option '--period' needs a whole number from 1 to 1000, not '0'"},
      {{"--max-institutions", "x"},
       "option '--max-institutions' needs a whole number from 1 to 1000000, "
       "not 'x'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, &o, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace report
