// The writers of the files for other tools on a small table: escaping,
// quoting, the cluster limit, a node without a year, the pieces handed to
// the sink.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "report/outputs/gexf_file.h"
#include "report/outputs/graphml_file.h"
#include "report/outputs/vosviewer_map_file.h"
#include "report/outputs/vosviewer_network_file.h"

namespace report {
namespace {

// An edge holds two node indices from 0, the full count, the fractional count in millionths and
// the number of papers. The first edge joins node 0 to itself.
const std::vector<Edge> kEdges = {
    {0, 0, 1, 500000, 1}, {0, 1, 3, 1250000, 2}, {1, 2, 1, 0, 1}};

TableNode Node(std::string name, std::string label, std::string country,
               std::int32_t community, double mean_year, double x) {
  TableNode n;
  n.name = std::move(name);
  n.label = std::move(label);
  n.country = std::move(country);
  n.papers = 4;
  n.addresses = 5;
  n.fstrength = 1250000;
  n.community = community;
  n.mean_year = mean_year;
  n.x = x;
  // 660.25 is exact in binary, so one decimal is a true tie; the files are expected to round it to
  // even, 660.2.
  n.y = 660.25;
  return n;
}

NetworkTable Table() {
  NetworkTable t;
  // The nodes carry the edge cases: markup characters, quotes and U+FFFF in the first name, a tab
  // in the second, an x that could print as "-0.0" in the last two, and a mean year of 0 for an
  // unknown year. The 1500 community names match the highest community number.
  t.nodes = {Node("Smith & Sons <Lab>, \"Ltd\"; \xEF\xBF\xBF", "SMITH&SONS",
                  "USA", 1, 2011.5, 40),
             Node("Tab\there", "B", "", 1, 0, -0.01),
             Node("C", "C", "", 1500, 0, -0.01)};
  t.community_names.assign(1500, std::string());
  t.community_names[0] = std::string("Smith & Sons");
  t.edges = kEdges;
  return t;
}

// Joins the pieces a writer hands to its sink. WriteGraphml takes one argument more, so its test
// calls it directly.
std::string Written(core::Status (*write)(const NetworkTable&,
                                          const ByteSink&)) {
  std::string out;
  EXPECT_TRUE(write(Table(), [&](std::string_view piece) {
                out.append(piece);
                return core::Status();
              }).ok());
  return out;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ToolFiles, XmlFilesEscapeNamesAndLeaveOutUnknownYears) {
  std::string graphml;
  ASSERT_TRUE(WriteGraphml(Table(), "institutions", [&](std::string_view p) {
                graphml.append(p);
                return core::Status();
              }).ok());
  const std::string gexf = Written(WriteGexf);
  for (const std::string& xml : {graphml, gexf}) {
    EXPECT_TRUE(Has(xml,
                    "Smith &amp; Sons &lt;Lab&gt;, &quot;Ltd&quot;; "
                    "\xEF\xBF\xBD"));
    // XML 1.0 does not allow U+FFFF, so it becomes U+FFFD, the replacement character.
    EXPECT_FALSE(Has(xml, "\xEF\xBF\xBF"));
    EXPECT_FALSE(Has(xml, "<Lab>"));
    EXPECT_TRUE(Has(xml, "660.2"));  // one decimal
    EXPECT_FALSE(Has(xml, "-0.0"));
  }
  EXPECT_TRUE(Has(graphml, "<data key=\"n_mean_year\">2011.50</data>"));
  // Only the first node has a year.
  EXPECT_EQ(graphml.find("n_mean_year\">"), graphml.rfind("n_mean_year\">"));
  EXPECT_TRUE(Has(graphml,
                  "<edge source=\"1\" target=\"1\"><data key=\"e_weight\">1"
                  "</data><data key=\"e_papers\">1</data><data "
                  "key=\"e_full\">1</data><data key=\"e_fractional\">0.500000"
                  "</data></edge>"));
  // GEXF gets y with its sign turned: 660.25 becomes -660.2.
  EXPECT_TRUE(Has(gexf, "<viz:position x=\"40.0\" y=\"-660.2\""));
  // Edge ids count from 0 but node ids from 1, so the third edge, between indices 1 and 2, has id
  // 2 and joins 2 and 3.
  EXPECT_TRUE(Has(gexf,
                  "<edge id=\"2\" source=\"2\" target=\"3\" "
                  "weight=\"1\">"));
}

TEST(ToolFiles, VosviewerFilesQuoteLabelsAndLeaveSelfPairsOut) {
  const std::string map = Written(WriteVosviewerMap);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = map.find('\n', at)) != map.npos;
       at = end + 1) {
    lines.push_back(map.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 4u);
  // The description is HTML text; its "&amp;" holds a semicolon, so it
  // is quoted.
  EXPECT_EQ(
      lines[1],
      "1\t\"Smith & Sons <Lab>, \"\"Ltd\"\"; \xEF\xBF\xBF\"\t"
      "\"SMITH&amp;SONS (USA)\"\t40.0\t660.2\t1\t4\t5\t1.250000\t2011.50");
  // Tabs separate the columns, so the one in the name becomes a space. Without a country the
  // description has no parentheses, and the unknown year leaves the last column empty.
  EXPECT_EQ(lines[2], "2\tTab here\tB\t0.0\t660.2\t1\t4\t5\t1.250000\t");
  // Communities past VOSviewer's 1000 clusters share the last one.
  EXPECT_EQ(lines[3], "3\tC\tC\t0.0\t660.2\t1000\t4\t5\t1.250000\t");
  // The self-pair is left out. The third column is the number of papers: the edge with a full
  // count of 3 and 2 papers is written as 2.
  EXPECT_EQ(Written(WriteVosviewerNetwork), "1\t2\t2\n2\t3\t1\n");
}

TEST(ToolFiles, LargeNetworksGoToTheSinkInPieces) {
  NetworkTable t = Table();
  // Each edge is written as 2, 3 and 1 with two tabs and a newline, 6 bytes, so 120000 bytes in
  // all. With at most 70000 in a piece, that takes two pieces or more.
  std::vector<Edge> edges(20000, Edge{1, 2, 1, 1, 1});
  t.edges = edges;
  std::size_t pieces = 0, bytes = 0;
  ASSERT_TRUE(WriteVosviewerNetwork(t, [&](std::string_view piece) {
                ++pieces;
                bytes += piece.size();
                EXPECT_LE(piece.size(), std::size_t{70000});
                return core::Status();
              }).ok());
  EXPECT_EQ(bytes, 20000u * 6);
  EXPECT_GT(pieces, 1u);
}

}  // namespace
}  // namespace report
