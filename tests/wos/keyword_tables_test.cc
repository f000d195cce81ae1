/*
 * Runs BuildKeywordTables once per test over small core and au tables and reads back what it
 * leaves. The de, id and wc fields of core hold lists that become tables with one row per item,
 * while cr is written back into core from the record's own fields and its first author. ReadList
 * turns a list table into rows that are compared whole, order included.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil/stage_context.h"
#include "testutil/table_fields.h"
#include "text/text.h"
#include "wos/steps.h"

namespace wos {
namespace {

using testutil::Padded;
using testutil::Row;
using testutil::Values;

using tablestore::FieldSpec;
using Rows = std::vector<std::vector<std::string>>;

const std::vector<FieldSpec> kAuFields = testutil::Fields(tables::kAuthor);
// Test rows give their values in this order and may stop early. No row supplies cr, since the step
// fills it.
const std::vector<FieldSpec> kCoreFields = testutil::Fields(
    tables::kCore, {"nr", "de", "id", "wc", "py", "j9", "vl", "bp", "cr"});

std::string Key(std::size_t i) {
  std::string key = std::to_string(i + 1);
  key.insert(key.begin(), 'n');
  return key;
}

// Rows of a keyword table as (nr, text, position), the key and position
// without blanks and the text with its leading blanks kept.
Rows ReadList(testutil::StageContext& step, const std::string& table,
              const std::string& text_field, const std::string& position) {
  // Stored values come at full field width, so each column has to be trimmed before it can equal a
  // short literal.
  Rows rows =
      step.ReadTable(table, {"nr", text_field, position}, Values::kStored);
  for (auto& row : rows) {
    row[0] = std::string(text::Trim(row[0]));
    row[1] = std::string(text::Trim(row[1]));
    row[2] = std::string(text::Ltrim(row[2]));
  }
  return rows;
}

TEST(KeywordTables, SplitsListsAtSemicolonAndTheByteAfterIt) {
  struct Case {
    std::string list;
    std::vector<std::string> items;  // positions count from 1
  };
  const std::string long_item(100, 'k');
  // Each item runs to the next semicolon and the scan goes on two bytes later. In "A;BC" that
  // drops B and leaves C; in "A;B" nothing is left after A. "A; ; B" yields an empty item that
  // still takes position 2, so B is at 3. A list that opens with a blank gives no rows.
  const std::vector<Case> cases = {
      {"A; B; C", {"A", "B", "C"}},
      {"SOLO", {"SOLO"}},
      {"A; B;", {"A", "B"}},
      {"A; B; ", {"A", "B"}},
      {"A; ; B", {"A", "", "B"}},
      // The byte after ";" is dropped whatever it is.
      {"A;BC", {"A", "C"}},
      {"A;B", {"A"}},
      // An item led by a blank is kept inside the list, not at its end.
      {"A;  B; C", {"A", " B", "C"}},
      {"A;  B", {"A"}},
      {"", {}},
      {" A; B", {}},
      {long_item + "; X", {long_item.substr(0, 80), "X"}},
  };
  testutil::StageContext step;
  std::vector<Row> core;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    core.push_back({Key(i), cases[i].list});
  }
  step.MakeTable("core", kCoreFields, core);
  step.MakeTable("au", kAuFields, {});

  ASSERT_TRUE(BuildKeywordTables(step.ctx()).ok());

  Rows expected;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Positions start again at 1 for each record, and a case without items adds no row.
    for (std::size_t k = 0; k < cases[i].items.size(); ++k) {
      expected.push_back({Key(i), std::string(text::Trim(cases[i].items[k])),
                          std::to_string(k + 1)});
    }
  }
  EXPECT_EQ(ReadList(step, "de", "au", "aunr"), expected);
}

TEST(KeywordTables, BuildsKeywordAndCategoryTablesOfTheirOwnShape) {
  testutil::StageContext step;
  const std::string long_category(70, 'C');
  step.MakeTable("core", kCoreFields,
                 {{std::string("n1"), std::string("GENES; CELLS"),
                   std::string("Growth; Yield"),
                   std::string("PSYCHOLOGY; " + long_category)},
                  {std::string("n2"), std::string(""), std::string("ONE"),
                   std::string("ECOLOGY")}});
  step.MakeTable("au", kAuFields, {});
  // Both files are in the way before the step starts: sc.dbf has to be gone afterwards, and de.dbf
  // has to be replaced by a real table.
  step.WriteFile("sc.dbf", "left by an earlier run");
  step.WriteFile("de.dbf", "not a table");

  ASSERT_TRUE(BuildKeywordTables(step.ctx()).ok());

  EXPECT_EQ(ReadList(step, "de", "au", "aunr"),
            (Rows{{"n1", "GENES", "1"}, {"n1", "CELLS", "2"}}));
  EXPECT_EQ(
      ReadList(step, "id", "au", "aunr"),
      (Rows{{"n1", "Growth", "1"}, {"n1", "Yield", "2"}, {"n2", "ONE", "1"}}));
  // Categories have field names of their own, wc and wcnr, where de and id share au and aunr, and
  // the 70-byte item is cut to 60, not 80.
  EXPECT_EQ(ReadList(step, "wc", "wc", "wcnr"),
            (Rows{{"n1", "PSYCHOLOGY", "1"},
                  {"n1", long_category.substr(0, 60), "2"},
                  {"n2", "ECOLOGY", "1"}}));
  const auto wc = step.StructureOf("wc");
  ASSERT_EQ(wc.size(), 3u);
  EXPECT_EQ(wc[0].name, "NR");
  EXPECT_EQ(wc[1].name, "WC");
  EXPECT_EQ(wc[1].width, 60);
  EXPECT_EQ(wc[2].name, "WCNR");
  EXPECT_EQ(wc[2].type, "N");
  EXPECT_EQ(wc[2].width, 4);
  EXPECT_FALSE(step.Exists("sc.dbf"));
  EXPECT_TRUE(step.Exists("nr.ntx"));
}

TEST(KeywordTables, ComposesEachRecordsOwnReferenceString) {
  testutil::StageContext step;
  step.MakeTable(
      "core", kCoreFields,
      {
          {std::string("n1"), std::string(""), std::string(""), std::string(""),
           std::string("2010"), std::string("j example"), std::string("4"),
           std::string("123")},
          // No author at position 1 in its own rows; n10's
          // authors do not belong to n1.
          {std::string("n2"), std::string(""), std::string(""), std::string(""),
           std::string("2011"), std::string("X"), std::string("5"),
           std::string("6")},
          {std::string("n10"), std::string(""), std::string(""),
           std::string(""), std::string("1999"), std::string("LONG"),
           std::string("1"), std::string(std::string(10, '9'))},
      });
  // The rows are out of order, so taking the first one met is not enough: n1's position 2 comes
  // before its position 1, and n10 comes before both. Matching n1 as a mere prefix would pick
  // "Ten, T".
  step.MakeTable(
      "au", kAuFields,
      {{std::string("n10"), std::string("Ten, T"), std::string("1")},
       {std::string("n1"), std::string("Zed, Q"), std::string("2")},
       {std::string("n1"), std::string("Abc, D"), std::string("1")},
       {std::string("n2"), std::string("Two, B"), std::string("2")}});

  ASSERT_TRUE(BuildKeywordTables(step.ctx()).ok());

  Rows rows = step.ReadTable("core", {"cr"}, Values::kStored);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], Padded("Abc D, 2010, J EXAMPLE, V4, P123", 80));
  // Without a first author the string starts at the comma; "Two, B" at position 2 does not step
  // in.
  EXPECT_EQ(rows[1][0], Padded(", 2011, X, V5, P6", 80));
  EXPECT_EQ(rows[2][0], Padded("Ten T, 1999, LONG, V1, P9999999999", 80));
}

}  // namespace
}  // namespace wos
