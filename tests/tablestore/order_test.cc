// Index files in a work area: keys, maintenance on commit, search, and
// every walk that follows the controlling order.
#include <algorithm>
#include <random>
#include <string>

#include "table_fixture.h"
#include "tablestore/index_check.h"
#include "tablestore/work_area.h"
#include "text/text.h"

namespace tablestore {
namespace {

// Tests here mostly compare record numbers, which follow from the order in which values are
// appended: the first value is record 1. Index files are checked on disk after CloseAll.
class OrderTest : public TableTest {
 protected:
  // Table `cs` with `country` C 80 and `n` N 6 holding the given values.
  void MakeCountries(const std::vector<std::string>& values) {
    Make("cs", {{"country", "C", 80, 0}, {"n", "N", 6, 0}});
    AppendTexts("country", values);
  }
  // Record numbers visited from the top through the controlling order.
  std::vector<std::int64_t> Walk() {
    // Goes through the work area and not the index file, so it also covers how GoTop and Skip
    // follow the order. It leaves the table at its end, and tests that need a position set one
    // afterwards.
    std::vector<std::int64_t> out;
    EXPECT_TRUE(db().GoTop().ok());
    for (; !db().Eof(); (void)db().Skip()) out.push_back(db().RecNo());
    return out;
  }
  void ExpectIndexSound(const std::string& path,
                        std::uint64_t expected_entries) {
    IndexCheckResult result;
    Status s = CheckIndex(fs(), path, {}, &result);
    EXPECT_TRUE(s.ok()) << path << ": "
                        << (result.problems.empty() ? "" : result.problems[0]);
    // Catches entries that are missing or left over, which a well-formed tree alone would not
    // show.
    EXPECT_EQ(result.entry_count, expected_entries);
  }
  using Records = std::vector<std::int64_t>;
};

TEST_F(OrderTest, CountryIndexVisitsInKeyOrderAndUniqueKeepsTheFirst) {
  MakeCountries({"b", "a", "b", "c", "a"});
  ASSERT_TRUE(db().CreateIndex("cs", "country").ok());
  EXPECT_EQ(db().RecNo(), 2);  // positioned on the first entry
  EXPECT_EQ(Walk(), (Records{2, 5, 1, 3, 4}));
  // The setting counts when an index is created. It is switched off right after, yet the index
  // stays unique, as the later appends show.
  db().SetUniqueIndexing(true);
  ASSERT_TRUE(db().CreateIndex("csu", "country").ok());
  db().SetUniqueIndexing(false);
  EXPECT_EQ(Walk(), (Records{2, 1, 4}));
  // A later duplicate gets no entry; a new key does.
  AppendTexts("country", {"a", "0"});
  // Record 6 repeats "a" and gets no entry; record 7 holds "0", which sorts before the letters.
  EXPECT_EQ(Walk(), (Records{7, 2, 1, 4}));
  ASSERT_TRUE(db().CloseAll().ok());
  // The first index still has 5 entries, because creating the second one took its place and the
  // later appends no longer reached it.
  ExpectIndexSound("cs.ntx", 5);
  ExpectIndexSound("csu.ntx", 4);
}

TEST_F(OrderTest, WalksOfEvalLocateCopyAndExportFollowTheOrder) {
  // The unique index holds A (record 2) and B (record 1). Record 3 has no entry, so operations
  // that follow the order must skip it.
  MakeCountries({"B", "A", "B"});
  db().SetUniqueIndexing(true);
  ASSERT_TRUE(db().CreateIndex("cs", "country").ok());
  db().SetUniqueIndexing(false);
  std::string seen;
  Field country = F("country");
  ASSERT_TRUE(db().Eval([&]() {
                    seen += db().Text(country)[0];
                    return Status();
                  })
                  .ok());
  EXPECT_EQ(seen, "AB");
  ASSERT_TRUE(db().Locate([&]() { return db().Text(country)[0] == 'B'; }).ok());
  EXPECT_EQ(db().RecNo(), 1);
  ASSERT_TRUE(db().ExportText("words", {"country"}).ok());
  // Two values of 80 bytes plus 5 further bytes; a third value would not fit into this size.
  EXPECT_EQ(Bytes("words.txt").size(), 165u);
  ASSERT_TRUE(db().Copy("sorted").ok());
  // A second work area is used for the copy. Its two records are now physically in key order, so
  // the check needs no index.
  db().Select(2);
  ASSERT_TRUE(db().Use("sorted").ok());
  EXPECT_EQ(db().RecCount(), 2);
  EXPECT_EQ(db().Text(F("country"))[0], 'A');
}

TEST_F(OrderTest, SeekComparesTheGivenPrefix) {
  Make("t", {{"name", "C", 12, 0}});
  // The fourth name is cut to the 12 bytes of the field, "UKRAINEXXXXX". A search key is cut
  // likewise, so one that differs only in its 13th byte still finds it.
  AppendTexts("name", {"UKRAINE", "FRANCE", "UK", "UKRAINEXXXXXYZ", "AB"});
  ASSERT_TRUE(db().CreateIndex("t", "name").ok());
  struct Case {
    const char* key;
    bool found;
    std::int64_t record;
  };
  const Case cases[] = {
      {"UK", true, 3},  // 'UK' + blanks sorts before 'UKRAINE'
      {"UKR", true, 1},
      {"UKRAINEXXXXXY-more", true, 4},  // cut to the 12-byte key
      {"", true, 5},                    // the first entry
      {"ZZ", false, 6},
      {"UKRAINEXXXXXQ", true, 4},  // 13 bytes: the first 12 compare
      {"UKRAINF", false, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    bool found = !c.found;
    ASSERT_TRUE(db().Seek(c.key, &found).ok());
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(db().Found(), c.found);
    EXPECT_EQ(db().RecNo(), c.record);
    // A miss leaves the table at its end, one past the last of the 5 records, where fields read as
    // blanks.
    EXPECT_EQ(db().Eof(), !c.found);
    if (!c.found) {
      EXPECT_EQ(db().Text(F("name")), std::string(12, ' '));
    }
  }
  ASSERT_TRUE(db().Seek("UKRAINE").ok());
  ASSERT_TRUE(db().Skip().ok());
  // Moving resets the result of the last search, even though the record reached also begins with
  // "UKRAINE".
  EXPECT_FALSE(db().Found());
  EXPECT_EQ(db().RecNo(), 4);
}

TEST_F(OrderTest, AppendedAndChangedRecordsAreFoundAfterCommit) {
  Make("t", {{"name", "C", 10, 0}});
  AppendTexts("name", {"b", "d"});
  ASSERT_TRUE(db().CreateIndex("t", "upper(name)").ok());
  ASSERT_TRUE(db().Append().ok());
  ASSERT_TRUE(db().Replace(F("name"), "c").ok());
  bool found = false;
  // No commit is asked for after the Replace, so the search itself has to see the appended record
  // under its upper-case key.
  ASSERT_TRUE(db().Seek("C", &found).ok());
  EXPECT_TRUE(found);
  EXPECT_EQ(db().RecNo(), 3);
  // Changing a key moves the record: the next skip follows its new place.
  ASSERT_TRUE(db().GoTo(1).ok());
  ASSERT_TRUE(db().Replace(F("name"), "e").ok());
  // Record 1 now has the key E, behind C and D, so the skip runs off the end. From its old place
  // at B it would have reached another record.
  ASSERT_TRUE(db().Skip().ok());
  EXPECT_TRUE(db().Eof());
  EXPECT_EQ(Walk(), (Records{3, 2, 1}));
  ASSERT_TRUE(db().Seek("B", &found).ok());
  EXPECT_FALSE(found);
  // DBGOTO goes to a record whatever its place; a skip continues there.
  ASSERT_TRUE(db().GoTo(3).ok());
  ASSERT_TRUE(db().Skip().ok());
  EXPECT_EQ(db().RecNo(), 2);
  ASSERT_TRUE(db().CloseAll().ok());
  ExpectIndexSound("t.ntx", 3);
}

TEST_F(OrderTest, NumericKeysOrderByValueNegativesFirst) {
  EXPECT_EQ(NumericKey(42, 6, 0), "000042");
  // Digits of a negative number are stored as 0x5C minus their code, so '0' becomes 0x2C and '1'
  // 0x2B. Larger magnitudes give smaller bytes, and all of them lie below '0', which puts
  // negatives before positives in a plain byte comparison. The decimal point stays as it is.
  EXPECT_EQ(NumericKey(-1, 6, 0), "\x2c\x2c\x2c\x2c\x2c\x2b");
  EXPECT_EQ(NumericKey(-0.5, 6, 2), std::string("\x2c\x2c\x2c.\x27\x2c"));
  Make("t", {{"n", "N", 6, 0}});
  Field n = F("n");
  const double values[] = {10, 2, -1, -20, 0, 2};
  for (double v : values) {
    ASSERT_TRUE(db().Append().ok());
    ASSERT_TRUE(db().Replace(n, v).ok());
  }
  ASSERT_TRUE(db().CreateIndex("t", "n").ok());
  // The values in this order are -20, -1, 0, 2, 2, 10; the two equal ones stay in record order.
  EXPECT_EQ(Walk(), (Records{4, 3, 5, 2, 6, 1}));
  bool found = false;
  ASSERT_TRUE(db().Seek(2.0, &found).ok());
  EXPECT_TRUE(found);
  EXPECT_EQ(db().RecNo(), 2);
  ASSERT_TRUE(db().Seek(-20.0, &found).ok());
  EXPECT_EQ(db().RecNo(), 4);
  ASSERT_TRUE(db().Seek(3.0, &found).ok());
  EXPECT_FALSE(found);
}

TEST_F(OrderTest, EmptyTableIndexIsTwoPagesAndLeavesTheEndPosition) {
  MakeCountries({});
  ASSERT_TRUE(db().CreateIndex("cs", "country").ok());
  EXPECT_TRUE(db().Eof());
  ASSERT_TRUE(db().CloseAll().ok());
  // One header page and one empty root page of 1024 bytes each.
  EXPECT_EQ(Bytes("cs.ntx").size(), 2048u);
}

TEST_F(OrderTest, OrdListAddRederivesTheKeyFromTheStoredExpression) {
  MakeCountries({"b", "A", "c"});
  // The expression is stored with its odd spacing and case, and has to be parsed again when the
  // file is opened.
  ASSERT_TRUE(db().CreateIndex("up", "UPPER( Country )").ok());
  ASSERT_TRUE(db().CreateIndex("plain", "country").ok());
  ASSERT_TRUE(db().OrdListClear().ok());
  EXPECT_EQ(Walk(), (Records{1, 2, 3}));
  ASSERT_TRUE(db().GoTo(3).ok());
  ASSERT_TRUE(db().OrdListAdd("up").ok());
  // The first index added to an empty list takes control and moves the table to its first entry;
  // one added later does neither.
  EXPECT_EQ(db().RecNo(), 2);  // the new controlling order's first entry
  ASSERT_TRUE(db().GoTo(3).ok());
  ASSERT_TRUE(db().OrdListAdd("plain.ntx").ok());
  EXPECT_EQ(db().RecNo(), 3);  // added behind: no move
  ASSERT_TRUE(db().OrdListAdd("up").ok());
  EXPECT_EQ(Walk(), (Records{2, 1, 3}));
  // Both open indexes are maintained.
  AppendTexts("country", {"a"});
  ASSERT_TRUE(db().CloseAll().ok());
  ASSERT_TRUE(db().Use("cs").ok());
  ASSERT_TRUE(db().OrdListAdd("plain").ok());
  EXPECT_EQ(Walk(), (Records{2, 4, 1, 3}));
  ASSERT_TRUE(db().OrdListClear().ok());
  ASSERT_TRUE(db().OrdListAdd("up").ok());
  EXPECT_EQ(Walk(), (Records{2, 4, 1, 3}));
}

TEST_F(OrderTest, PackRebuildsTheIndexesWithoutDeletedRecords) {
  MakeCountries({"d", "c", "b", "a"});
  ASSERT_TRUE(db().CreateIndex("cs", "country").ok());
  ASSERT_TRUE(db().GoTo(2).ok());
  ASSERT_TRUE(db().Delete().ok());
  EXPECT_EQ(Walk(), (Records{4, 3, 2, 1}));  // deleted records stay visible
  ASSERT_TRUE(db().Pack().ok());
  // Records behind the deleted one move down by one: b goes from 3 to 2 and a from 4 to 3. The
  // index has to be built from the new numbers.
  EXPECT_EQ(db().RecNo(), 3);  // the first in the order: 'a', now record 3
  EXPECT_EQ(Walk(), (Records{3, 2, 1}));
  ASSERT_TRUE(db().CloseAll().ok());
  ExpectIndexSound("cs.ntx", 3);
}

TEST_F(OrderTest, SeekWithoutAnOrderIsReported) {
  MakeCountries({"a"});
  report_.Reset("D");
  // Set to true beforehand so that the test sees Seek clear it. The scripted answer "D" lets the
  // call return success with nothing found.
  bool found = true;
  ASSERT_TRUE(db().Seek("a", &found).ok());
  EXPECT_FALSE(found);
  EXPECT_EQ(report_.Messages(), std::vector<std::string>{
                                    "Error DBFNTX/1201  Workarea not indexed"});
  EXPECT_FALSE(report_.asked()[0].can_retry);
  EXPECT_TRUE(report_.asked()[0].can_default);
}

TEST_F(OrderTest, IndexFilesThatDoNotFitTheTableAreReported) {
  MakeCountries({"a"});
  ASSERT_TRUE(db().CreateIndex("cs", "country").ok());
  ASSERT_TRUE(db().CloseAll().ok());
  // This table has no field named "country", so the stored expression cannot be applied to it.
  // That is reported as corruption, with no default offered.
  Make("other", {{"x", "C", 5, 0}});
  report_.Reset("D");
  ASSERT_TRUE(db().OrdListAdd("missing").ok());
  EXPECT_EQ(
      report_.Messages(),
      std::vector<std::string>{"Error DBFNTX/1003  Open error: missing.ntx"});
  report_.Reset("DQ");
  EXPECT_TRUE(db().OrdListAdd("cs").is_quit());
  EXPECT_EQ(report_.Messages()[0],
            "Error DBFNTX/1012  Corruption detected: cs.ntx");
  EXPECT_FALSE(report_.asked()[0].can_default);
  report_.Reset("Q");
  EXPECT_TRUE(db().CreateIndex("bad", "nosuch").is_quit());
  EXPECT_EQ(report_.Messages()[0],
            "Error BASE/1003  Variable does not exist: NOSUCH");
}

// Random appends, key changes and deletions with packs, checked against a
// model: an entry goes after every entry with an equal key when inserted,
// and a pack rebuilds the order sorted by key, then record number.
TEST_F(OrderTest, MaintenanceMatchesAModelOfTheOrder) {
  Make("t", {{"k", "C", 8, 0}});
  ASSERT_TRUE(db().CreateIndex("t", "k").ok());
  Field k = F("k");
  std::mt19937 random(20241214);
  std::vector<std::string> keys;  // by record number - 1
  std::vector<std::pair<std::string, std::int64_t>> order;
  auto random_key = [&]() {
    std::string key = "k";
    key += std::to_string(random() % 300);
    // Padded to the field width, so that model keys compare like stored ones: "k5" with blanks
    // sorts before "k50".
    key.resize(8, ' ');
    return key;
  };
  auto insert = [&](const std::string& key, std::int64_t record) {
    // upper_bound finds the place behind all equal keys, where lower_bound would put the new entry
    // in front of them.
    auto at = std::upper_bound(order.begin(), order.end(), key,
                               [](const std::string& a, const auto& entry) {
                                 return a < entry.first;
                               });
    order.insert(at, {key, record});
  };
  for (int step = 0; step < 3000; ++step) {
    // Six draws in ten append, three change a key, and the last packs on every fifth step and
    // otherwise does nothing. That makes about 60 packs in 3000 steps.
    unsigned op = random() % 10;
    if (op < 6 || keys.empty()) {
      ASSERT_TRUE(db().Append().ok());
      keys.push_back(random_key());
      ASSERT_TRUE(db().Replace(k, keys.back()).ok());
      insert(keys.back(), db().RecNo());
    } else if (op < 9) {
      std::int64_t r = static_cast<std::int64_t>(random() % keys.size()) + 1;
      ASSERT_TRUE(db().GoTo(r).ok());
      std::string& key = keys[static_cast<std::size_t>(r - 1)];
      std::string changed = random_key();
      ASSERT_TRUE(db().Replace(k, changed).ok());
      ASSERT_TRUE(db().Skip().ok());  // commits
      // An unchanged key must keep its place. Taking it out and inserting it again would move it
      // behind its equals in the model.
      if (changed != key) {
        order.erase(
            std::find(order.begin(), order.end(), std::make_pair(key, r)));
        insert(changed, r);
        key = changed;
      }
    } else if (step % 5 == 0) {
      std::int64_t r = static_cast<std::int64_t>(random() % keys.size()) + 1;
      ASSERT_TRUE(db().GoTo(r).ok());
      ASSERT_TRUE(db().Delete().ok());
      ASSERT_TRUE(db().Pack().ok());
      // Erasing the key shifts the later ones down by one, just as the pack renumbers the records
      // behind r.
      keys.erase(keys.begin() + (r - 1));
      order.clear();
      for (std::size_t i = 0; i < keys.size(); ++i) {
        order.emplace_back(keys[i], static_cast<std::int64_t>(i) + 1);
      }
      // Pairs compare by key first and then by record, which drops the insertion order among equal
      // keys that had built up before the pack.
      std::sort(order.begin(), order.end());
    }
  }
  Records expected;
  for (const auto& entry : order) expected.push_back(entry.second);
  EXPECT_EQ(Walk(), expected);
  ASSERT_TRUE(db().CloseAll().ok());
  ExpectIndexSound("t.ntx", keys.size());
}

}  // namespace
}  // namespace tablestore
