/*
 * Checks how FillMultiLineFields turns a tag line and its continuation lines into stored values.
 * AU, AF and EM lines become numbered rows in tables of their own, while titles, abstracts and
 * similar fields are joined into the record's core row. The fixture runs the import once per test
 * on one shared input, and the tests read different tables from the result; the last test uses its
 * own input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil/stage_context.h"
#include "wos/steps.h"

namespace wos {
namespace {

using testutil::Row;
using testutil::Trimmed;
using Rows = std::vector<Row>;

// Text without blanks, so that a blank put into a join shows.
std::string Letters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

// Pads to the 210 bytes of the DATA field that holds an input line. The text must not be longer
// than width, since the unsigned subtraction would wrap around.
std::string Pad(const std::string& s, std::size_t width = 210) {
  return s + std::string(width - s.size(), ' ');
}

class AuthorTables : public testing::Test {
 protected:
  void SetUp() override {
    // Holds four records, n1 to n4. The 200-letter title is cut into 27, 100 and 73 letters, so a
    // lost or added byte at either joint shows in the comparison.
    run_.WriteData2({
        "FN Clarivate Analytics Web of Science",
        "AU Header, X",  // before the first record: never read
        "PT J",
        "AU Smith, J",
        "   Doe, A",
        "   ",  // an empty continuation line still makes a row
        "   " + std::string(90, 'L'),
        "AF Smith, John",
        "   Doe, Anne",
        // A title cut twice by the input normalisation.
        "TI " + title_.substr(0, 27) + "|||",
        "   " + title_.substr(27, 100) + "|||",
        "   " + title_.substr(127),
        "SO JOURNAL OF",
        "   TESTS",
        "EM a@x.org; b@y.org",
        "AB first line of abstract|||",
        "   second",
        "FU Grant 1",
        "FX Thanks",
        "   to all",
        "SC Physics",
        "WC Physics, Applied",
        "ID KEY ONE",
        "   KEY TWO",
        "ER",
        "",
        "PT J",  // no author lists
        "TI Wrapped title",
        "   continued",
        "SE Series",
        "AB Short.",
        "ER",
        "PT J",
        "AU Last, Z",  // followed directly by the next record
        "PT J",
        "AF Other, Q",
        "EM c@z.org",
        "EF",
    });
    // A fatal failure in SetUp keeps the test body from running, so no test reads tables of a
    // failed import.
    ASSERT_TRUE(run_.RunImportThrough(&FillMultiLineFields).ok());
    ASSERT_TRUE(run_.report().asked().empty());
  }

  // The three list tables share one structure, so one reader serves them all.
  Rows List(const char* table) {
    Rows rows = run_.ReadTable(table, {"nr", "au", "aunr"});
    for (auto& row : rows) {
      row[0] = Trimmed(row[0]);
      row[1] = Trimmed(row[1]);
    }
    return rows;
  }

  std::string title_ = Letters(200);
  testutil::StageContext run_;
};

TEST_F(AuthorTables, EveryListLineIsARowNumberedWithinItsTag) {
  EXPECT_TRUE(run_.AllClosed());
  // The blank line takes position 3, which pushes the 90 L's, cut to 80, to position 4. n3 gets
  // its author although no ER line follows it, and n2 has no rows because it has no AU lines.
  EXPECT_EQ(List("au"), (Rows{{"n1", "Smith, J", "1"},
                              {"n1", "Doe, A", "2"},
                              {"n1", "", "3"},
                              {"n1", std::string(80, 'L'), "4"},
                              {"n3", "Last, Z", "1"}}));
  EXPECT_EQ(List("af"), (Rows{{"n1", "Smith, John", "1"},
                              {"n1", "Doe, Anne", "2"},
                              {"n4", "Other, Q", "1"}}));
  // Unlike keyword lists, an EM line is not split at its semicolon: both addresses stay in one
  // row.
  EXPECT_EQ(List("em"),
            (Rows{{"n1", "a@x.org; b@y.org", "1"}, {"n4", "c@z.org", "1"}}));
}

TEST_F(AuthorTables, MultiLineFieldsAreJoinedIntoTheirRecordsRow) {
  Rows rows = run_.ReadTable("core", {"nr", "ti", "so", "se", "sc", "wc", "id",
                                      "fu", "fu_long", "fx", "fx_long", "ab"});
  ASSERT_EQ(rows.size(), 4u);
  Rows trimmed = rows;
  for (auto& row : trimmed) {
    // Stops one column short, so ab keeps its trailing blanks in both copies until pop_back takes
    // it out of this one.
    for (std::size_t i = 0; i + 1 < row.size(); ++i) row[i] = Trimmed(row[i]);
    row.pop_back();  // ab is checked untrimmed below
  }
  // Title pieces that end in the marker join with nothing between them, while the SO lines get one
  // blank. FU has a single line and leaves fu_long empty; FX has two, and the joined text stands
  // in both fx and fx_long.
  EXPECT_EQ(trimmed[0], (std::vector<std::string>{
                            "n1", title_, "JOURNAL OF TESTS", "", "Physics",
                            "Physics, Applied", "KEY ONE KEY TWO", "Grant 1",
                            "", "Thanks to all", "Thanks to all"}));
  EXPECT_EQ(trimmed[1],
            (std::vector<std::string>{"n2", "Wrapped title continued", "",
                                      "Series", "", "", "", "", "", "", ""}));
  EXPECT_EQ(trimmed[2], (std::vector<std::string>{"n3", "", "", "", "", "", "",
                                                  "", "", "", ""}));
  // The abstract memo keeps the marker and the padding of its last line.
  EXPECT_EQ(rows[0].back(), "first line of abstract||| " + Pad("second"));
  // A single line is stored with its padding too: 6 bytes of text and 204 blanks.
  EXPECT_EQ(rows[1].back(), Pad("Short."));
  EXPECT_EQ(rows[2].back(), "");
}

TEST_F(AuthorTables, IndexOnFullNamesIsBuilt) {
  run_.db().Select(1);
  ASSERT_TRUE(run_.db().Use("af").ok());
  // With the index attached, GoTop and Skip follow the names instead of the row order, which would
  // be Smith, Doe, Other.
  ASSERT_TRUE(run_.db().OrdListAdd("au").ok());
  ASSERT_TRUE(run_.db().GoTop().ok());
  tablestore::Field au;
  ASSERT_TRUE(run_.db().FieldOf("au", &au).ok());
  std::vector<std::string> names;
  while (!run_.db().Eof()) {
    names.push_back(Trimmed(run_.db().Text(au)));
    ASSERT_TRUE(run_.db().Skip().ok());
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"Doe, Anne", "Other, Q", "Smith, John"}));
  ASSERT_TRUE(run_.db().CloseAll().ok());
}

// The title of two pieces under the same rule, and the same pieces in a
// field that keeps the marker.
TEST(AuthorTablesJoin, TwoPieceTitleJoinsWithoutGapOtherFieldsKeepMarker) {
  testutil::StageContext run;
  std::string title = Letters(150);
  // The input stops inside the SC field with no ER line, so the last join must also be written
  // when the data runs out. Both fields are cut after 60 of 150 letters, so only the tag makes the
  // difference.
  run.WriteData2({"PT J", "TI " + title.substr(0, 60) + "|||",
                  "   " + title.substr(60), "SC " + title.substr(0, 60) + "|||",
                  "   " + title.substr(60)});
  ASSERT_TRUE(run.RunImportThrough(&FillMultiLineFields).ok());
  Rows rows = run.ReadTable("core", {"ti", "sc"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Trimmed(rows[0][0]), title);
  EXPECT_EQ(Trimmed(rows[0][1]),
            title.substr(0, 60) + "||| " + title.substr(60));
}

}  // namespace
}  // namespace wos
