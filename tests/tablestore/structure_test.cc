// Tables created from structure descriptions, and copies of tables.
#include <string>

#include "table_fixture.h"
#include "text/text.h"

namespace tablestore {
namespace {

// Takes field lists through the ways a table can be made: from a description table with one row
// per field, as an empty twin, and as a full copy. MakeRows writes such a description and Rows
// reads one back, while Describe turns field lists into strings so that a mismatch prints legibly.
// Tables are closed before their bytes or soundness are checked. The position of the source is
// checked before another table is opened in its area, because Use replaces what was there.
class StructureTest : public TableTest {
 protected:
  // Fills the structure-description table `temp` with rows.
  void MakeRows(const std::vector<FieldSpec>& rows) {
    // The description table stays in use with its last row current, so a test can go on to change
    // that row, as the deletion mark in the creation test does.
    ASSERT_TRUE(db().CreateStructureTable("temp").ok());
    Field name = F("field_name");
    Field type = F("field_type");
    Field len = F("field_len");
    Field dec = F("field_dec");
    for (const FieldSpec& r : rows) {
      ASSERT_TRUE(db().Append().ok());
      ASSERT_TRUE(db().Replace(name, r.name).ok());
      ASSERT_TRUE(db().Replace(type, r.type).ok());
      ASSERT_TRUE(db().Replace(len, r.width).ok());
      ASSERT_TRUE(db().Replace(dec, r.decimals).ok());
    }
  }
  // The rows of a structure-description table, trimmed.
  std::vector<std::string> Rows(const std::string& table) {
    std::vector<std::string> out;
    EXPECT_TRUE(db().Use(table).ok());
    Field name = F("field_name");
    Field type = F("field_type");
    Field len = F("field_len");
    Field dec = F("field_dec");
    for (; !db().Eof(); (void)db().Skip()) {
      // Only the name needs trimming, since it comes back padded to its width of 10; the type is a
      // single character.
      out.push_back(std::string(text::Trim(db().Text(name))) + " " +
                    std::string(db().Text(type)) + " " +
                    std::to_string(static_cast<int>(db().Num(len).value)) +
                    " " +
                    std::to_string(static_cast<int>(db().Num(dec).value)));
    }
    return out;
  }
};

std::vector<std::string> Describe(const std::vector<FieldSpec>& fields) {
  std::vector<std::string> out;
  for (const FieldSpec& f : fields) {
    out.push_back(f.name + " " + f.type + " " + std::to_string(f.width) + " " +
                  std::to_string(f.decimals));
  }
  return out;
}

TEST_F(StructureTest, StructureTableHasItsFourFields) {
  ASSERT_TRUE(db().CreateStructureTable("temp").ok());
  EXPECT_TRUE(db().Eof());
  std::vector<FieldSpec> expected = {{"FIELD_NAME", "C", 10, 0},
                                     {"FIELD_TYPE", "C", 1, 0},
                                     {"FIELD_LEN", "N", 3, 0},
                                     {"FIELD_DEC", "N", 3, 0}};
  EXPECT_EQ(Describe(db().Structure()), Describe(expected));
}

TEST_F(StructureTest, CreatesFieldsFromRowsByTheCreationRules) {
  // Each row exercises a rule. Lower case becomes upper case, and a memo of width 0 gets width 10.
  // For type C the decimals count as the high byte of the width: 44 + 1 * 256 = 300. The last name
  // is first cut to the 10 characters of FIELD_NAME, of which the space and tab take two, so
  // trimming leaves the eight of LONGFIEL.
  MakeRows({{"data", "c", 210, 0},
            {"fieldn", "c", 3, 0},
            {"ab", "m", 0, 0},
            {"fval", "n", 12, 6},
            {"x", "c", 44, 1},
            {" \tlongfieldname", "C", 2, 0}});
  // A row marked deleted still describes a field.
  ASSERT_TRUE(db().Delete().ok());
  ASSERT_TRUE(db().CreateFrom("made", "temp").ok());
  ASSERT_TRUE(db().InUse());
  EXPECT_TRUE(db().Eof());
  std::vector<FieldSpec> expected = {
      {"DATA", "C", 210, 0}, {"FIELDN", "C", 3, 0}, {"AB", "M", 10, 0},
      {"FVAL", "N", 12, 6},  {"X", "C", 300, 0},    {"LONGFIEL", "C", 2, 0}};
  EXPECT_EQ(Describe(db().Structure()), Describe(expected));
  ASSERT_TRUE(db().CloseAll().ok());
  EXPECT_TRUE(testutil::Exists(fs(), "made.dbt"));
  ExpectTableSound("made.dbf");
}

TEST_F(StructureTest, ExtendedCopyWritesOneRowPerField) {
  Make("au", {{"nr", "C", 8, 0},
              {"au", "C", 80, 0},
              {"aunr", "N", 4, 0},
              {"x", "C", 300, 0},
              {"ab", "M", 10, 0}});
  AppendTexts("nr", {"n1"});
  bool done = false;
  ASSERT_TRUE(db().CopyStructureExtended("struct", &done).ok());
  EXPECT_TRUE(done);
  EXPECT_EQ(db().RecNo(), 1);  // the source area is untouched
  // The reverse of creation: width 300 is written as 44 with 1 in the decimals column, so the rows
  // can be fed back to CreateFrom.
  std::vector<std::string> expected = {"NR C 8 0", "AU C 80 0", "AUNR N 4 0",
                                       "X C 44 1", "AB M 10 0"};
  EXPECT_EQ(Rows("struct"), expected);
  ASSERT_TRUE(db().CloseAll().ok());
  ExpectTableSound("struct.dbf");
  // Nothing is open in area 5. The call still succeeds, and only the flag, true from the call
  // before, tells that no file was made.
  db().Select(5);
  ASSERT_TRUE(db().CopyStructureExtended("none", &done).ok());
  EXPECT_FALSE(done);
  EXPECT_FALSE(testutil::Exists(fs(), "none.dbf"));
}

TEST_F(StructureTest, CopyStructureMakesAnEmptyTwin) {
  Make("src", {{"nr", "C", 8, 0}, {"n", "N", 6, 2}, {"ab", "M", 10, 0}});
  AppendTexts("nr", {"n1", "n2", "n3"});
  // Record 2 of 3 is neither the first nor the last, so any movement of the source by the copy
  // would show.
  ASSERT_TRUE(db().GoTo(2).ok());
  ASSERT_TRUE(db().CopyStructure("twin").ok());
  EXPECT_EQ(db().RecNo(), 2);
  EXPECT_EQ(db().current_area(), 1);
  // The source fields must be fetched now, because opening the twin in the same area takes the
  // source out of it.
  std::vector<FieldSpec> fields = db().Structure();
  ASSERT_TRUE(db().Use("twin").ok());
  EXPECT_EQ(Describe(db().Structure()), Describe(fields));
  EXPECT_EQ(db().RecCount(), 0);
}

TEST_F(StructureTest, CopyTakesEveryRecordWithItsDeletionFlag) {
  for (bool with_memo : {false, true}) {
    SCOPED_TRACE(with_memo);
    std::vector<FieldSpec> fields = {{"nr", "C", 8, 0}, {"n", "N", 6, 2}};
    if (with_memo) {
      fields.push_back({"ab", "M", 10, 0});
    }
    Make("src", fields);
    AppendTexts("nr", {"n1", "n2", "n3"});
    // AppendTexts leaves its last record current, so the number and the memo both go into n3.
    ASSERT_TRUE(db().Replace(F("n"), -1.5).ok());
    if (with_memo) {
      ASSERT_TRUE(db().Replace(F("ab"), "memo of n3").ok());
    }
    ASSERT_TRUE(db().GoTo(2).ok());
    ASSERT_TRUE(db().Delete().ok());
    ASSERT_TRUE(db().Copy("copy").ok());
    // Unlike CopyStructure, which keeps the position, a full copy walks the source and leaves it
    // at its end.
    EXPECT_TRUE(db().Eof());
    EXPECT_EQ(db().current_area(), 1);
    ASSERT_TRUE(db().CloseAll().ok());
    ExpectTableSound("copy.dbf");
    std::string src = Bytes("src.dbf");
    std::string copy = Bytes("copy.dbf");
    ASSERT_EQ(src.size(), copy.size());
    // Without a memo field the two files must agree byte for byte. With one, the deletion flag,
    // the number and the memo text are read back through the copy instead.
    if (!with_memo) {
      EXPECT_EQ(src, copy);
    } else {
      ASSERT_TRUE(db().Use("copy").ok());
      ASSERT_TRUE(db().GoTo(2).ok());
      EXPECT_TRUE(db().Deleted());
      ASSERT_TRUE(db().GoTo(3).ok());
      std::string memo;
      ASSERT_TRUE(db().Memo(F("ab"), &memo).ok());
      EXPECT_EQ(memo, "memo of n3");
      EXPECT_EQ(db().Text(F("n")), " -1.50");
      ASSERT_TRUE(db().CloseAll().ok());
    }
  }
}

TEST_F(StructureTest, CopyOfAnEmptyTableIsEmpty) {
  Make("src", {{"nr", "C", 8, 0}});
  ASSERT_TRUE(db().Copy("copy").ok());
  ASSERT_TRUE(db().CloseAll().ok());
  EXPECT_EQ(Bytes("copy.dbf"), Bytes("src.dbf"));
}

TEST_F(StructureTest, CopyFromAnEmptyAreaReportsCopyTo) {
  report_.Reset("Q");
  EXPECT_TRUE(db().Copy("copy").is_quit());
  EXPECT_EQ(report_.Messages()[0],
            "Error DBCMD/2001  Workarea not in use: COPY TO");
}

}  // namespace
}  // namespace tablestore
