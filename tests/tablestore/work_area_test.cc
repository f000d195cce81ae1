// Positioning, commit and record operations of the work areas.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "table_fixture.h"
#include "text/text.h"

namespace tablestore {
namespace {

// Every test works on a table in the in-memory or temporary store of the fixture and repeats its
// check after closing when the state on file matters.
class WorkAreaTest : public TableTest {
 protected:
  // Table `t` with `name` C 10 and `n` N 4 holding the given names.
  void MakeNames(const std::vector<std::string>& names) {
    Make("t", {{"name", "C", 10, 0}, {"n", "N", 4, 0}});
    AppendTexts("name", names);
  }
};

TEST_F(WorkAreaTest, EmptyTableOpensAtEndPositionWithBlankFields) {
  Make("t", {{"name", "C", 10, 0}, {"n", "N", 4, 1}});
  // Closing and opening again makes the checks below read an empty table from its file, not the
  // state left by its creation.
  ASSERT_TRUE(db().CloseAll().ok());
  bool opened = false;
  ASSERT_TRUE(db().Use("t", &opened).ok());
  EXPECT_TRUE(opened);
  EXPECT_TRUE(db().Eof());
  // With no records the end position is 0 + 1, so an empty table already reports record 1.
  EXPECT_EQ(db().RecNo(), 1);
  EXPECT_EQ(db().RecCount(), 0);
  EXPECT_EQ(db().Text(F("NAME")), std::string(10, ' '));
  text::Number n = db().Num(F("n"));
  // A blank numeric field reads as 0 but still carries the width and decimals of its definition,
  // here 4 and 1.
  EXPECT_EQ(n.value, 0);
  EXPECT_EQ(n.width, 4);
  EXPECT_EQ(n.decimals, 1);
}

TEST_F(WorkAreaTest, EndPositionIsCountPlusOneAndBlank) {
  MakeNames({"a", "b", "c"});
  struct Case {
    const char* name;
    std::int64_t go_to;  // 0: skip from the last record instead
    int skips;
  };
  const Case cases[] = {
      {"skip past the last record", 0, 1},
      {"skip again at the end", 0, 2},
      {"goto 0", -1, 0},
      {"goto count + 5", 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A `go_to` of 0 marks the skip cases, which start on record 3; that is why "goto 0" is stored
    // as -1 and turned back into 0 below.
    if (c.go_to == 0) {
      ASSERT_TRUE(db().GoTo(3).ok());
      for (int i = 0; i < c.skips; ++i) ASSERT_TRUE(db().Skip().ok());
    } else {
      ASSERT_TRUE(db().GoTo(c.go_to < 0 ? 0 : c.go_to).ok());
    }
    EXPECT_TRUE(db().Eof());
    // Three records put the end position at 4, however far the move overshoots: GoTo(8) and a
    // second Skip both stop there, and GoTo(0) leads there too.
    EXPECT_EQ(db().RecNo(), 4);
    EXPECT_EQ(db().Text(F("name")), std::string(10, ' '));
    EXPECT_FALSE(db().Deleted());
  }
  // Replacing and deleting at the end position change nothing.
  ASSERT_TRUE(db().Replace(F("name"), "zzz").ok());
  // The last case, GoTo(8), left the area at the end position, so there is no record for Replace
  // or Delete to act on. Both still return ok and ask the error report nothing.
  ASSERT_TRUE(db().Delete().ok());
  ASSERT_TRUE(db().GoTop().ok());
  EXPECT_EQ(db().RecCount(), 3);
  EXPECT_TRUE(report_.asked().empty());
}

TEST_F(WorkAreaTest, AppendCountsAtOnceAndCommitsOnMove) {
  MakeNames({"a"});
  ASSERT_TRUE(db().Append().ok());
  // The new record counts and is current before any move, so the end position shifts from 2 to 3.
  EXPECT_EQ(db().RecCount(), 2);
  EXPECT_EQ(db().RecNo(), 2);
  EXPECT_FALSE(db().Eof());
  ASSERT_TRUE(db().Replace(F("name"), "second").ok());
  // Leaving record 2 commits it. The GoTo back then has to find the replaced text, and the
  // reopening further down checks the same text from the file.
  ASSERT_TRUE(db().Skip().ok());
  EXPECT_TRUE(db().Eof());
  EXPECT_EQ(db().RecNo(), 3);
  ASSERT_TRUE(db().GoTo(2).ok());
  EXPECT_EQ(db().Text(F("name")), "second    ");
  ASSERT_TRUE(db().CloseAll().ok());
  ExpectTableSound("t.dbf");
  ASSERT_TRUE(db().Use("t").ok());
  EXPECT_EQ(db().RecCount(), 2);
  ASSERT_TRUE(db().GoTo(2).ok());
  EXPECT_EQ(db().Text(F("name")), "second    ");
}

TEST_F(WorkAreaTest, ReplaceCutsTextsWithoutReport) {
  Make("t", {{"au", "C", 80, 0}});
  ASSERT_TRUE(db().Append().ok());
  std::string hundred(100, 'q');
  // The 'L' is the 80th character, the last one that fits. Finding it at the end of the field
  // shows that the cut falls after 80 characters, neither earlier nor later.
  hundred[79] = 'L';
  ASSERT_TRUE(db().Replace(F("au"), hundred).ok());
  EXPECT_EQ(db().Text(F("au")), hundred.substr(0, 80));
  EXPECT_TRUE(report_.asked().empty());
}

// A value read with Text may go straight back into the same record, into
// its own field too, as the tag split does.
TEST_F(WorkAreaTest, ReplaceTakesAViewOfTheRecordItChanges) {
  Make("t", {{"data", "C", 12, 0}, {"tag", "C", 3, 0}});
  AppendTexts("data", {"PT J Smith"});
  Field data = F("data");
  Field tag = F("tag");
  // Positions count from 1: characters 1 to 3 of "PT J Smith" are "PT ", which fills the tag
  // exactly.
  ASSERT_TRUE(db().Replace(tag, text::Substr(db().Text(data), 1, 3)).ok());
  // Source and target overlap here, since the text from character 4 on moves to the front of its
  // own field. The part left behind must be blanked, giving "J Smith" and five blanks in the 12
  // characters.
  ASSERT_TRUE(db().Replace(data, text::Substr(db().Text(data), 4)).ok());
  ASSERT_TRUE(db().Replace(data, db().Text(data)).ok());
  ASSERT_TRUE(db().GoTo(1).ok());
  EXPECT_EQ(db().Text(data), "J Smith     ");
  EXPECT_EQ(db().Text(tag), "PT ");
}

TEST_F(WorkAreaTest, HeaderDateChangesOnlyWhenRecordsWereAppended) {
  MakeNames({"a", "b"});
  ASSERT_TRUE(db().CloseAll().ok());
  // Moving the date on makes a rewritten header visible: a header stamped from now on differs from
  // the one written when the table was made.
  core::FixTodayForTesting({2025, 11, 30});
  ASSERT_TRUE(db().Use("t").ok());
  ASSERT_TRUE(db().Replace(F("name"), "changed").ok());
  // The move commits the changed record, so a write does take place in this session and the date
  // below still has to stay as it was.
  ASSERT_TRUE(db().Skip().ok());
  ASSERT_TRUE(db().CloseAll().ok());
  std::string bytes = Bytes("t.dbf");
  EXPECT_EQ(bytes.substr(1, 3), std::string("\x7c\x03\x05", 3));
  ASSERT_TRUE(db().Use("t").ok());
  EXPECT_EQ(db().Text(F("name")), "changed   ");
  ASSERT_TRUE(db().Append().ok());
  ASSERT_TRUE(db().CloseAll().ok());
  // The date is stored as year less 1900, month and day: 2025-11-30 gives 125, 11, 30, or 7d 0b 1e
  // in hex. One appended record, even a blank one, is enough to stamp it.
  EXPECT_EQ(Bytes("t.dbf").substr(1, 3), std::string("\x7d\x0b\x1e", 3));
  ExpectTableSound("t.dbf");
}

TEST_F(WorkAreaTest, DeletingEveryRecordAndPackingGivesAFreshTable) {
  Make("fresh", {{"name", "C", 10, 0}, {"ab", "M", 10, 0}});
  ASSERT_TRUE(db().CloseAll().ok());
  Make("t", {{"name", "C", 10, 0}, {"ab", "M", 10, 0}});
  AppendTexts("name", {"a", "b", "c"});
  // The memo text gives t.dbt content that Pack has to drop, or the comparison with the memo file
  // of the fresh table would fail.
  ASSERT_TRUE(db().Replace(F("ab"), "a memo text").ok());
  // Delete only marks a record, so Eval can mark each one as it passes; the records go away in
  // Pack.
  ASSERT_TRUE(db().Eval([&]() { return db().Delete(); }).ok());
  EXPECT_TRUE(db().Eof());
  ASSERT_TRUE(db().Pack().ok());
  EXPECT_TRUE(db().Eof());
  EXPECT_EQ(db().RecCount(), 0);
  ASSERT_TRUE(db().CloseAll().ok());
  EXPECT_EQ(Bytes("t.dbf"), Bytes("fresh.dbf"));
  EXPECT_EQ(Bytes("t.dbt"), Bytes("fresh.dbt"));
  // One block of the dBASE memo format is 512 bytes, so only the header block is left.
  EXPECT_EQ(Bytes("t.dbt").size(), 512u);
}

TEST_F(WorkAreaTest, PackKeepsLiveRecordsInOrder) {
  MakeNames({"a", "b", "c", "d", "e"});
  for (std::int64_t r : {2, 4}) {
    ASSERT_TRUE(db().GoTo(r).ok());
    ASSERT_TRUE(db().Delete().ok());
    EXPECT_TRUE(db().Deleted());
  }
  ASSERT_TRUE(db().Pack().ok());
  EXPECT_EQ(db().RecNo(), 1);
  std::string seen;
  ASSERT_TRUE(db().Eval([&]() {
                    // The first letter of each name is collected in visiting order, so one string
                    // checks both which records are left and their order.
                    seen += db().Text(F("name"))[0];
                    return Status();
                  })
                  .ok());
  EXPECT_EQ(seen, "ace");
  ASSERT_TRUE(db().CloseAll().ok());
  ExpectTableSound("t.dbf");
}

TEST_F(WorkAreaTest, PackFromTheFirstMarkedRecordReadsNothingBeforeIt) {
  // Records before `first_marked` are kept without a look at their marks. With marks on 1 and 3
  // and a start at 3, record 3 goes and record 1 stays, still marked: "a*bde". A start at 6 lies
  // past all five records, so the mark on 5 stays as well.
  struct Case {
    const char* name;
    std::vector<std::int64_t> marks;
    std::int64_t first_marked;
    std::string kept;  // the names left, '*' after one still marked
  };
  const Case cases[] = {
      {"the first mark itself", {2, 4}, 2, "ace"},
      {"before the first mark", {3, 5}, 1, "abd"},
      {"the last record", {5}, 5, "abcd"},
      {"nothing marked, past the end", {}, INT64_MAX, "abcde"},
      {"a mark past the end is not seen", {5}, 6, "abcde*"},
      {"a mark before the first is left", {1, 3}, 3, "a*bde"},
      {"zero counts as the top", {1}, 0, "bcde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeNames({"a", "b", "c", "d", "e"});
    for (std::int64_t r : c.marks) {
      ASSERT_TRUE(db().GoTo(r).ok());
      ASSERT_TRUE(db().Delete().ok());
    }
    ASSERT_TRUE(db().Pack(c.first_marked).ok());
    EXPECT_EQ(db().RecNo(), 1);
    std::string seen;
    ASSERT_TRUE(db().Eval([&]() {
                      seen += db().Text(F("name"))[0];
                      if (db().Deleted()) seen += '*';
                      return Status();
                    })
                    .ok());
    EXPECT_EQ(seen, c.kept);
    // The stars are not records: "a*bde" has five characters and one star, so four records must be
    // left.
    EXPECT_EQ(
        db().RecCount(),
        static_cast<std::int64_t>(
            c.kept.size() - std::count(c.kept.begin(), c.kept.end(), '*')));
    // Each case makes `t` anew, so the table is closed before the next round.
    ASSERT_TRUE(db().CloseAll().ok());
    ExpectTableSound("t.dbf");
  }
}

TEST_F(WorkAreaTest, EvalRunsActionWhereConditionHolds) {
  MakeNames({"a", "b", "a"});
  int calls = 0;
  Field name = F("name");
  ASSERT_TRUE(db().Eval(
                      [&]() {
                        ++calls;
                        return Status();
                      },
                      [&]() { return db().Text(name)[0] == 'a'; })
                  .ok());
  // The condition holds on records 1 and 3 only, yet the run still goes through to the end
  // position.
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(db().Eof());
}

// Pass after pass over each window in record order; with a controlling
// order, one whole pass after the other in that order.
TEST_F(WorkAreaTest, EvalPassesVisitWindowsOrFollowTheOrder) {
  for (bool ordered : {false, true}) {
    SCOPED_TRACE(ordered ? "ordered" : "in record order");
    MakeNames({"b", "a", "c"});
    if (ordered) {
      // The new index becomes the controlling order at once, which is what switches EvalPasses to
      // its other way of visiting.
      ASSERT_TRUE(db().CreateIndex("n", "name").ok());
    }
    Field name = F("name");
    std::vector<std::int64_t> visits;
    auto visit = [&]() {
      visits.push_back(db().RecNo());
      return Status();
    };
    // A null condition takes every record. By name the records run 2 (a), 1 (b), 3 (c), and the
    // second pass leaves out c: 2, 1, 3, 2, 1. In record order the same passes give 1, 2, 3, 1, 2.
    const RecordPass passes[] = {
        {visit, nullptr},
        {visit, [&]() { return db().Text(name)[0] != 'c'; }},
    };
    ASSERT_TRUE(db().EvalPasses(passes).ok());
    const std::vector<std::int64_t> expected =
        ordered ? std::vector<std::int64_t>{2, 1, 3, 2, 1}
                : std::vector<std::int64_t>{1, 2, 3, 1, 2};
    EXPECT_EQ(visits, expected);
    EXPECT_TRUE(db().Eof());
    ASSERT_TRUE(db().CloseAll().ok());
  }
}

TEST_F(WorkAreaTest, LocateSetsFoundUntilTheNextMove) {
  MakeNames({"a", "b", "c"});
  Field name = F("name");
  ASSERT_TRUE(db().Locate([&]() { return db().Text(name)[0] == 'b'; }).ok());
  EXPECT_TRUE(db().Found());
  EXPECT_EQ(db().RecNo(), 2);
  ASSERT_TRUE(db().Skip().ok());
  EXPECT_FALSE(db().Found());
  // A condition that holds nowhere leaves the area at the end position with Found false.
  ASSERT_TRUE(db().Locate([&]() { return false; }).ok());
  EXPECT_TRUE(db().Eof());
  EXPECT_FALSE(db().Found());
}

TEST_F(WorkAreaTest, AreasKeepTheirPositionsAndCloseAllSelectsAreaOne) {
  MakeNames({"a", "b", "c"});
  ASSERT_TRUE(db().GoTo(2).ok());
  db().Select(2);
  EXPECT_FALSE(db().InUse());
  Make("u", {{"x", "C", 1, 0}});
  db().Select(1);
  EXPECT_EQ(db().RecNo(), 2);
  // Select(0) picks the lowest area without a table; 1 and 2 are taken, so it is 3.
  db().Select(0);
  EXPECT_EQ(db().current_area(), 3);
  db().Select(2);
  EXPECT_EQ(db().RecNo(), 1);
  db().Select(3);
  ASSERT_TRUE(db().CloseAll().ok());
  EXPECT_EQ(db().current_area(), 1);
  EXPECT_FALSE(db().InUse());
  // Going to an area other than 1 shows that CloseAll returns to area 1 only when it had a table
  // to close.
  db().Select(4);
  ASSERT_TRUE(db().CloseAll().ok());  // nothing open: nothing changes
  EXPECT_EQ(db().current_area(), 4);
  // Empty areas answer the four questions without a report.
  EXPECT_TRUE(db().Eof());
  EXPECT_EQ(db().RecNo(), 0);
  EXPECT_EQ(db().RecCount(), 0);
  EXPECT_FALSE(db().Found());
  EXPECT_TRUE(report_.asked().empty());
}

TEST_F(WorkAreaTest, FieldNamesMatchInAnyCase) {
  MakeNames({"x"});
  Field a = F("NaMe");
  Field b = F("name");
  EXPECT_EQ(a.index, b.index);
  EXPECT_EQ(a.type, 'C');
  EXPECT_EQ(db().Structure()[1].type, "N");
}

TEST_F(WorkAreaTest, OpenTakesTheRecordCountFromTheFileLength) {
  MakeNames({"a", "b"});
  ASSERT_TRUE(db().CloseAll().ok());
  // Byte 4 is the low byte of the record count in a dBASE header. The file still has the length of
  // two records, and that length decides.
  testutil::SetByte(fs(), "t.dbf", 4, 9);  // header claims 9 records
  ASSERT_TRUE(db().Use("t").ok());
  EXPECT_EQ(db().RecCount(), 2);
}

}  // namespace
}  // namespace tablestore
