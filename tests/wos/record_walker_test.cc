#include "wos/record_walker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil/stage_context.h"

namespace wos {
namespace {

using testutil::Row;

// `data` from lines (tag = the first three bytes) and `core` with `records`
// rows keyed n1, n2, ...
void MakeTables(testutil::StageContext& s,
                const std::vector<std::string>& lines, int records) {
  std::vector<Row> data;
  for (const std::string& line : lines) {
    data.push_back({line.size() > 3 ? line.substr(3) : "", line.substr(0, 3)});
  }
  s.MakeTable("data", {{"data", "c", 210, 0}, {"fieldn", "c", 3, 0}}, data);
  std::vector<Row> core;
  for (int k = 1; k <= records; ++k) {
    core.push_back({std::string("n").append(std::to_string(k))});
  }
  s.MakeTable("core", {{"nr", "c", 8, 0}}, core);
}

// Every line the walk visits as "tag|record number|key".
std::vector<std::string> Walk(testutil::StageContext& s,
                              RecordWalker::Core core) {
  std::vector<std::string> seen;
  RecordWalker lines(s.ctx(), core);
  EXPECT_TRUE(lines.Open().ok());
  EXPECT_TRUE(lines.Start().ok());
  while (!lines.AtEnd()) {
    std::string line(lines.Tag());
    line.append("|").append(std::to_string(lines.record_number())).append("|");
    line.append(core == RecordWalker::Core::kFollow
                    ? testutil::Trimmed(lines.key())
                    : "-");
    seen.push_back(line);
    EXPECT_TRUE(lines.Next().ok());
  }
  EXPECT_EQ(lines.line(), lines.line_count() + 1);
  EXPECT_TRUE(s.db().CloseAll().ok());
  return seen;
}

TEST(RecordWalker, StartsAfterTheFirstTagWithPTAndFollowsEveryRecordStart) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int records;  // rows of core
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"header lines are never visited",
       {"FN x", "AU Header", "PT J", "AU A", "PT J", "AU B", "ER"},
       2,
       {"AU |1|n1", "PT |1|n1", "AU |2|n2", "ER |2|n2"}},
      {"a stray byte before the first PT shifts nothing",
       {"\xEFPT J", "C1 A", "PT J", "C1 B"},
       2,
       {"C1 |1|n1", "PT |1|n1", "C1 |2|n2"}},
      {"a PT on the last line starts no row of its own",
       {"PT J", "AU A", "PT J"},
       1,
       {"AU |1|n1", "PT |1|n1"}},
      {"records past the last row of core have a blank key",
       {"PT J", "PT J", "AU X"},
       1,
       {"PT |1|n1", "AU |2|"}},
      {"without any PT nothing is visited", {"FN x", "AU A"}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::StageContext s;
    MakeTables(s, c.lines, c.records);
    EXPECT_EQ(Walk(s, RecordWalker::Core::kFollow), c.seen);
    // Without core the records are counted the same way.
    std::vector<std::string> counted;
    for (const std::string& line : c.seen) {
      counted.push_back(line.substr(0, line.rfind('|') + 1).append("-"));
    }
    EXPECT_EQ(Walk(s, RecordWalker::Core::kNone), counted);
  }
}

TEST(RecordWalker, ReturnsToALineOfTheSameRecord) {
  testutil::StageContext s;
  MakeTables(s, {"PT J", "CR A", "   B", "PT J", "CR C"}, 2);
  RecordWalker lines(s.ctx(), RecordWalker::Core::kFollow);
  ASSERT_TRUE(lines.Open().ok());
  ASSERT_TRUE(lines.Start().ok());
  ASSERT_TRUE(lines.Next().ok());
  const std::int64_t line = lines.line();
  ASSERT_TRUE(lines.Next().ok());
  ASSERT_TRUE(lines.AtRecordStart());
  ASSERT_TRUE(lines.ReturnTo(line).ok());
  EXPECT_EQ(lines.Tag(), "   ");
  EXPECT_EQ(testutil::Trimmed(lines.key()), "n1");
  ASSERT_TRUE(lines.Next().ok());
  ASSERT_TRUE(lines.Next().ok());
  EXPECT_EQ(lines.Tag(), "CR ");
  EXPECT_EQ(testutil::Trimmed(lines.key()), "n2");
  EXPECT_EQ(lines.record_number(), 2);
  EXPECT_TRUE(s.db().CloseAll().ok());
}

}  // namespace
}  // namespace wos
