// An index asked for again over a table unchanged since is taken from the
// first build; any change of the table or of that index file, or another
// key, means a build. Either way the file holds what a build writes.
#include "tablestore/built_indexes.h"

#include <functional>
#include <string>
#include <vector>

#include "table_fixture.h"

namespace tablestore {
namespace {

class BuiltIndexesTest : public TableTest {
 protected:
  // Table `t` (name C 10) with four records, and its index x.ntx on name,
  // all closed.
  void MakeIndexedTable() {
    Make("t", {{"name", "C", 10, 0}});
    AppendTexts("name", {"b", "a", "c", "a"});
    ASSERT_TRUE(db().CreateIndex("x", "name").ok());
    ASSERT_TRUE(db().CloseAll().ok());
  }
  // Record numbers from the top through the controlling order.
  std::vector<std::int64_t> Walk() {
    std::vector<std::int64_t> out;
    EXPECT_TRUE(db().GoTop().ok());
    for (; !db().Eof(); (void)db().Skip()) out.push_back(db().RecNo());
    return out;
  }
  // The index a build writes over a table holding `table` (t.dbf's bytes).
  static std::string FreshBuild(const std::string& table,
                                std::string_view expression, bool unique) {
    auto fs = core::NewMemoryFileSystem();
    testutil::WriteAll(*fs, "t.dbf", table);
    testutil::ScriptedReport report;
    Workspace db(*fs, report);
    EXPECT_TRUE(db.Use("t").ok());
    db.SetUniqueIndexing(unique);
    EXPECT_TRUE(db.CreateIndex("fresh", expression).ok());
    EXPECT_TRUE(db.CloseAll().ok());
    return testutil::ReadAll(*fs, "fresh.ntx");
  }
  core::FileVersion VersionOf(const std::string& path) {
    core::FileVersion version;
    EXPECT_EQ(fs().Version(path, &version), 0) << path;
    return version;
  }
};

TEST_F(BuiltIndexesTest, AnIndexAskedForAgainOverTheSameTableIsTaken) {
  MakeIndexedTable();
  const std::vector<std::int64_t> order{2, 4, 1, 3};
  // Under another name: a copy.
  ASSERT_TRUE(db().Use("t").ok());
  ASSERT_TRUE(db().CreateIndex("y", "name").ok());
  EXPECT_EQ(Walk(), order);
  ASSERT_TRUE(db().CloseAll().ok());
  EXPECT_EQ(Bytes("y.ntx"), Bytes("x.ntx"));
  // Under its own name: opened as it is, not written at all.
  const core::FileVersion before = VersionOf("x.ntx");
  ASSERT_TRUE(db().Use("t").ok());
  ASSERT_TRUE(db().CreateIndex("x", "name").ok());
  EXPECT_EQ(Walk(), order);
  ASSERT_TRUE(db().CloseAll().ok());
  EXPECT_EQ(VersionOf("x.ntx"), before);
}

TEST_F(BuiltIndexesTest, AnyChangeOrAnotherKeyMeansABuild) {
  struct Case {
    const char* what;
    std::function<void()> change;  // t open in area 1
    const char* expression;
    bool unique;
  };
  const Case cases[] = {
      {"a record changed in the area",
       [this] { ASSERT_TRUE(db().Replace(F("name"), "z").ok()); }, "name",
       false},
      {"a record changed and the table closed",
       [this] {
         ASSERT_TRUE(db().Replace(F("name"), "z").ok());
         ASSERT_TRUE(db().CloseAll().ok());
         ASSERT_TRUE(db().Use("t").ok());
       },
       "name", false},
      {"the table changed by another writer",
       [this] {
         ASSERT_TRUE(db().CloseAll().ok());
         const std::string table = Bytes("t.dbf");
         // The first record's name, after the header and its deleted flag.
         const std::size_t name = table.find('b');
         ASSERT_NE(name, std::string::npos);
         testutil::SetByte(fs(), "t.dbf", name, 'z');
         ASSERT_TRUE(db().Use("t").ok());
       },
       "name", false},
      {"the first index file changed",
       [this] {
         const std::string index = Bytes("x.ntx");
         testutil::SetByte(fs(), "x.ntx", index.size() - 1, 'q');
       },
       "name", false},
      {"a record added after the first build, before its close",
       [this] {
         ASSERT_TRUE(db().CloseAll().ok());
         fs_ = core::NewMemoryFileSystem();
         db_ = std::make_unique<Workspace>(*fs_, report_);
         Make("t", {{"name", "C", 10, 0}});
         AppendTexts("name", {"b", "a", "c", "a"});
         ASSERT_TRUE(db().CreateIndex("x", "name").ok());
         AppendTexts("name", {"a"});
         ASSERT_TRUE(db().CloseAll().ok());
         ASSERT_TRUE(db().Use("t").ok());
       },
       "name", false},
      {"another key", [] {}, "upper(name)", false},
      {"unique", [] {}, "name", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs_ = core::NewMemoryFileSystem();
    db_ = std::make_unique<Workspace>(*fs_, report_);
    MakeIndexedTable();
    ASSERT_TRUE(db().Use("t").ok());
    c.change();
    db().SetUniqueIndexing(c.unique);
    ASSERT_TRUE(db().CreateIndex("y", c.expression).ok());
    ASSERT_TRUE(db().CloseAll().ok());
    EXPECT_EQ(Bytes("y.ntx"),
              FreshBuild(Bytes("t.dbf"), c.expression, c.unique));
  }
}

}  // namespace
}  // namespace tablestore
