#include <gtest/gtest.h>

#include <string>

#include "network_fixture.h"

namespace network {
namespace {

TEST(NetworkFiles, WritesBothFilesAndEchoesThemOnTheScreen) {
  testutil::StageContext s;
  s.MakeTable(
      "words",
      {{"word", "c", 50, 0}, {"varname", "c", 10, 0}, {"varnr", "n", 6, 0}},
      {{"", "v1", "1"},
       {"Say \"Hi\" Lab\\", "v2", "2"},
       {"UnivOslo", "v3", "3"}});
  s.MakeTable("edgelist",
              {{"row", "c", 6, 0},
               {"col", "c", 6, 0},
               {"both", "c", 12, 0},
               {"val", "n", 6, 0},
               {"fval", "n", 12, 6}},
              {{"v3", "v3", "v3v3_", "2", "3.166667"},
               {"v1", "v3", "v1v3_", "12", "0"},
               {"v2", "v3", "v2v3_", "1", "1"}});

  ASSERT_TRUE(WriteNetworkFiles(s.ctx()).ok());
  // The label of a name with double quotes and a backslash: single quotes
  // and a slash, so that readers see one label (text/pajek_label.h).
  const std::string vertices =
      "*Vertices   3\r\n1 \"\"\r\n2 \"Say 'Hi' Lab/\"\r\n3 \"UnivOslo\"\r\n"
      "*Edges\r\n";
  const std::string mtrx =
      vertices + "1   3   12\r\n2   3   1\r\n3   3   2\r\n";
  // An edge whose fractional count is 0 is left out of fmtrx.net only.
  const std::string fmtrx =
      vertices + "2   3   1.000000\r\n3   3   3.166667\r\n";
  EXPECT_EQ(s.ReadFile("mtrx.net"), mtrx);
  EXPECT_EQ(s.ReadFile("fmtrx.net"), fmtrx);
  EXPECT_EQ(s.screen(), mtrx + fmtrx);
  for (const char* index : {"varnr.ntx", "both.ntx"}) {
    EXPECT_TRUE(s.Exists(index)) << index;
  }
}

}  // namespace
}  // namespace network
