#include "wos/record_walker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil/stage_context.h"
#include "wos/data_copy.h"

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

// The compact copy of `data` as the tagged-lines step makes it: every row
// as stored, in table order.
void MakeCopy(testutil::StageContext& s) {
  tablestore::Workspace& db = s.db();
  db.Select(kDataArea);
  ASSERT_TRUE(db.Use("data").ok());
  tablestore::Field tag, text;
  ASSERT_TRUE(db.FieldOf("fieldn", &tag).ok());
  ASSERT_TRUE(db.FieldOf("data", &text).ok());
  DataCopyWriter copy(s.ctx());
  while (!db.Eof()) {
    copy.Add(db.Text(tag), db.Text(text));
    ASSERT_TRUE(db.Skip().ok());
  }
  copy.Finish();
  ASSERT_TRUE(db.CloseAll().ok());
  ASSERT_NE(s.ctx().data_copy.file, nullptr);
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
    for (bool copy : {false, true}) {
      SCOPED_TRACE(copy ? "from the copy" : "from the table");
      testutil::StageContext s;
      MakeTables(s, c.lines, c.records);
      if (copy) MakeCopy(s);
      EXPECT_EQ(Walk(s, RecordWalker::Core::kFollow), c.seen);
      // Without core the records are counted the same way.
      std::vector<std::string> counted;
      for (const std::string& line : c.seen) {
        counted.push_back(line.substr(0, line.rfind('|') + 1).append("-"));
      }
      EXPECT_EQ(Walk(s, RecordWalker::Core::kNone), counted);
    }
  }
}

// Every line as the walk gives it: number, record, tag and text with every
// byte, and whether it starts a record; then the end's blank fields.
std::vector<std::string> Lines(testutil::StageContext& s) {
  std::vector<std::string> seen;
  RecordWalker lines(s.ctx(), RecordWalker::Core::kNone);
  EXPECT_TRUE(lines.Open().ok());
  EXPECT_TRUE(lines.Start().ok());
  for (;;) {
    std::string line = std::to_string(lines.line());
    line.append("|").append(std::to_string(lines.record_number()));
    line.append("|").append(lines.Tag()).append("|").append(lines.Text());
    EXPECT_EQ(lines.TrimmedText(), text::Trim(lines.Text())) << line;
    line.append(lines.AtRecordStart() ? "|start" : "");
    seen.push_back(line);
    if (lines.AtEnd()) break;
    EXPECT_TRUE(lines.Next().ok());
  }
  EXPECT_TRUE(s.db().CloseAll().ok());
  return seen;
}

// The copy gives every line exactly as the table holds it, whatever the
// text: trailing blanks, a full field, none at all, blanks only, bytes
// past ASCII and zeros. A copy that is damaged or breaks off leaves the
// walk to the table at the same line; the copy spans several reads, so
// that it breaks off in the middle of a walk.
TEST(RecordWalker, TheCopyGivesEveryLineAsTheTableHoldsIt) {
  const std::string full(300, 'x');  // cut to the field's 210 bytes
  std::vector<std::string> lines = {
      "FN x", "PT J",   "AU Name, A   ", "TI " + full,
      "AB",   "   ",    "   \xE9t\xE9",  std::string("C1 a\0b", 6),
      "PT",   "CR ref", "   more",       "ER"};
  for (int i = 0; i < 6000; ++i) {
    lines.push_back("   reference " + std::to_string(i) + " of a long list, " +
                    std::string(80, 'r'));
  }
  auto made = [&](bool copy) {
    auto s = std::make_unique<testutil::StageContext>();
    MakeTables(*s, lines, 0);
    if (copy) MakeCopy(*s);
    return s;
  };
  const std::vector<std::string> table = Lines(*made(false));
  // Not the lines up to the first PT; the end once.
  ASSERT_EQ(table.size(), lines.size() - 1);
  EXPECT_EQ(Lines(*made(true)), table);

  // Where the copy's row of line `line` (1-based) starts.
  auto row_start = [](stage::Context::DataCopy& copy, int line) {
    DataCopyReader reader(*copy.file, copy.size, 210);
    std::uint64_t at = 0;
    for (int i = 1; i < line; ++i) {
      EXPECT_TRUE(reader.ReadAt(at));
      at = reader.end();
    }
    return at;
  };
  for (bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "the file ends early" : "a row longer than the field");
    auto s = made(true);
    stage::Context::DataCopy& copy = s->ctx().data_copy;
    if (cut) {
      ASSERT_EQ(copy.file->Truncate(row_start(copy, 5000) + 2), 0);
    } else {
      const std::uint8_t too_long = 211;
      ASSERT_EQ(copy.file->WriteAt(row_start(copy, 7) + 3, {&too_long, 1}), 0);
    }
    EXPECT_EQ(Lines(*s), table);
  }
}

void ReturnToALineOfTheSameRecord(testutil::StageContext& s) {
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

TEST(RecordWalker, ReturnsToALineOfTheSameRecord) {
  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "from the copy" : "from the table");
    testutil::StageContext s;
    MakeTables(s, {"PT J", "CR A", "   B", "PT J", "CR C"}, 2);
    if (copy) MakeCopy(s);
    ReturnToALineOfTheSameRecord(s);
  }
  // Further back than the line before: the copy keeps only the starts of
  // the current line and the one before (a long line costs no memory per
  // piece), and the table serves the rest of the walk.
  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "from the copy" : "from the table");
    testutil::StageContext s;
    MakeTables(s, {"PT J", "CR A", "   B", "PT J", "CR C"}, 2);
    if (copy) MakeCopy(s);
    RecordWalker lines(s.ctx(), RecordWalker::Core::kFollow);
    ASSERT_TRUE(lines.Open().ok());
    ASSERT_TRUE(lines.Start().ok());
    const std::int64_t first = lines.line();
    ASSERT_TRUE(lines.Next().ok());
    ASSERT_TRUE(lines.Next().ok());
    ASSERT_TRUE(lines.AtRecordStart());
    ASSERT_TRUE(lines.ReturnTo(first).ok());
    EXPECT_EQ(lines.Tag(), "CR ");
    EXPECT_EQ(testutil::Trimmed(lines.TrimmedText()), "A");
    ASSERT_TRUE(lines.Next().ok());
    EXPECT_EQ(testutil::Trimmed(lines.TrimmedText()), "B");
    ASSERT_TRUE(lines.Next().ok());
    ASSERT_TRUE(lines.Next().ok());
    EXPECT_EQ(testutil::Trimmed(lines.TrimmedText()), "C");
    EXPECT_EQ(testutil::Trimmed(lines.key()), "n2");
    EXPECT_TRUE(s.db().CloseAll().ok());
  }
}

}  // namespace
}  // namespace wos
