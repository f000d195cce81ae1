#include "report/outputs/pajek_file.h"

#include <gtest/gtest.h>

#include "report/scratch_dir.h"

namespace report {
namespace {

std::string Written(const std::vector<std::string_view>& labels,
                    const std::vector<Edge>& edges, PajekCount count) {
  ScratchDir dir;
  OutputFile out;
  EXPECT_TRUE(out.Create(dir.path(), "x.net").ok());
  EXPECT_TRUE(WritePajek(labels, edges, count, &out).ok());
  EXPECT_TRUE(out.Commit().ok());
  return FileText(dir / "x.net");
}

TEST(WritePajek, WritesTheLayoutOfTheRunsNetworkFiles) {
  // A double quote in a name is written as a single quote, a backslash as
  // a slash (text/pajek_label.h).
  const std::vector<std::string_view> labels = {"NorthUniv", "South\"Univ\\",
                                                ""};
  const std::vector<Edge> edges = {
      {0, 1, 4, 1944444, 3}, {1, 1, 1, 0, 1}, {1, 2, 1234567, 12345678901, 2}};
  EXPECT_EQ(Written(labels, edges, PajekCount::kFull),
            "*Vertices   3\r\n1 \"NorthUniv\"\r\n2 \"South'Univ/\"\r\n3 "
            "\"\"\r\n*Edges\r\n1   2   4\r\n2   2   1\r\n2   3   1234567\r\n");
  // The fractional file leaves out counts of 0.000000.
  EXPECT_EQ(Written(labels, edges, PajekCount::kFractional),
            "*Vertices   3\r\n1 \"NorthUniv\"\r\n2 \"South'Univ/\"\r\n3 "
            "\"\"\r\n*Edges\r\n1   2   1.944444\r\n2   3   12345.678901\r\n");
  // The file of papers: every edge, its papers as the count.
  EXPECT_EQ(Written(labels, edges, PajekCount::kPapers),
            "*Vertices   3\r\n1 \"NorthUniv\"\r\n2 \"South'Univ/\"\r\n3 "
            "\"\"\r\n*Edges\r\n1   2   3\r\n2   2   1\r\n2   3   2\r\n");
}

TEST(WritePajek, AnEmptyNetworkIsTwoLines) {
  EXPECT_EQ(Written({}, {}, PajekCount::kFull), "*Vertices   0\r\n*Edges\r\n");
  EXPECT_EQ(Written({}, {}, PajekCount::kFractional),
            "*Vertices   0\r\n*Edges\r\n");
}

}  // namespace
}  // namespace report
