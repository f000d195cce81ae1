/*
 * Feeds argument lists to ParseOptions and checks either the Options it fills or the exact text of
 * the error when it returns false. The lists start at the first real argument, with no program
 * name before it. Most failures are table rows, each parsed into a fresh Options.
 */
#include "convert/options.h"

#include <gtest/gtest.h>

namespace convert {
namespace {

TEST(ConvertOptionsTest, ValuesInlineOrSeparateAndInputsAnywhere) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"a.txt", "--out=x", "--part-mb", "5", "--force",
                            "--jobs=3", "--names-as-written", "--", "--b"},
                           &o, &error))
      << error;
  // "--b" counts as an input only because "--" stands before it; inputs keep their order.
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.txt", "--b"}));
  EXPECT_EQ(o.out_dir, "x");
  EXPECT_EQ(o.part_mb, 5);
  EXPECT_EQ(o.jobs, 3);
  EXPECT_TRUE(o.force);
  EXPECT_TRUE(o.names_as_written);
}

TEST(ConvertOptionsTest, PreferPutsTheNamedSourcesFirst) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--prefer", "openalex", "f"}, &o, &error));
  // Only openalex was named, so wos and scopus follow it in their usual order.
  EXPECT_EQ(o.prefer, (std::array<Source, 3>{Source::kOpenAlex, Source::kWos,
                                             Source::kScopus}));
  // The same Options is filled again, so this list must replace the order left by the first call.
  ASSERT_TRUE(ParseOptions({"--prefer=scopus,openalex,wos", "f"}, &o, &error));
  EXPECT_EQ(o.prefer, (std::array<Source, 3>{Source::kScopus, Source::kOpenAlex,
                                             Source::kWos}));
}

TEST(ConvertOptionsTest, BadUsage) {
  // "--out" with nothing after it and "--out=" with an empty value share one message. A trailing
  // comma, as in "wos,", rejects the whole list.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "no input file given"},
      {{"--out"}, "option '--out' needs a directory"},
      {{"--out=", "f"}, "option '--out' needs a directory"},
      {{"--part-mb=0", "f"},
       "option '--part-mb' needs a whole number from 1 to 2000, not '0'"},
      {{"--jobs", "x", "f"},
       "option '--jobs' needs a whole number from 1 to 256, not 'x'"},
      {{"--prefer=wos,", "f"},
       "option '--prefer' needs sources from wos, scopus and openalex, "
       "each at most once, separated by commas, not 'wos,'"},
      {{"--version=1"}, "option '--version' takes no value"},
      {{"-x", "f"}, "unknown option '-x'"}};
  for (const auto& [args, message] : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions(args, &o, &error)) << message;
    EXPECT_EQ(error, message);
  }
}

TEST(ConvertOptionsTest, HelpAndVersionDecideFirst) {
  Options o;
  std::string error;
  // "--bogus" goes unreported because "--version" came before it.
  ASSERT_TRUE(ParseOptions({"--version", "--bogus"}, &o, &error));
  EXPECT_EQ(o.action, Options::Action::kVersion);
  // Help needs no input file, though an empty list is an error.
  ASSERT_TRUE(ParseOptions({"-h"}, &o, &error));
  EXPECT_EQ(o.action, Options::Action::kHelp);
  EXPECT_EQ(VersionText().rfind("affilnet-convert ", 0), 0u);
}

}  // namespace
}  // namespace convert
