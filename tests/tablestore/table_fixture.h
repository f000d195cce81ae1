// Shared set-up for the table store tests: an in-memory file system, a
// scripted error report, a work-area set and a fixed date for headers.
#ifndef AFFILNET_TESTS_TABLESTORE_TABLE_FIXTURE_H_
#define AFFILNET_TESTS_TABLESTORE_TABLE_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/date.h"
#include "core/file_system.h"
#include "tablestore/check.h"
#include "tablestore/workspace.h"
#include "testutil/fs_bytes.h"
#include "testutil/scripted_report.h"

namespace tablestore {

class TableTest : public ::testing::Test {
 protected:
  TableTest() {
    core::FixTodayForTesting({2024, 3, 5});
    db_ = std::make_unique<Workspace>(*fs_, report_);
  }

  core::FileSystem& fs() { return *fs_; }
  Workspace& db() { return *db_; }

  Field F(std::string_view name) {
    Field f;
    EXPECT_TRUE(db_->FieldOf(name, &f).ok()) << name;
    return f;
  }
  std::string Bytes(const std::string& path) {
    return testutil::ReadAll(*fs_, path);
  }
  // Creates `name` with these fields, left open in the current area.
  void Make(const std::string& name, const std::vector<FieldSpec>& fields) {
    ASSERT_TRUE(db_->Create(name, fields).ok());
    ASSERT_TRUE(db_->InUse());
  }
  // Appends one record per text into the field `field`.
  void AppendTexts(std::string_view field,
                   const std::vector<std::string>& values) {
    Field f = F(field);
    for (const std::string& v : values) {
      ASSERT_TRUE(db_->Append().ok());
      ASSERT_TRUE(db_->Replace(f, v).ok());
    }
  }
  void ExpectTableSound(const std::string& path) {
    std::string problem;
    EXPECT_TRUE(CheckTable(*fs_, path, &problem)) << path << ": " << problem;
  }

  std::unique_ptr<core::FileSystem> fs_ = core::NewMemoryFileSystem();
  testutil::ScriptedReport report_;
  std::unique_ptr<Workspace> db_;
};

}  // namespace tablestore

#endif  // AFFILNET_TESTS_TABLESTORE_TABLE_FIXTURE_H_
