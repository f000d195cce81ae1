// A step context on an in-memory file system for tests of single import
// steps: input tables are built directly through the work areas, and tables
// and text files are read back after the step.
#ifndef AFFILNET_TESTS_IMPORT_STEP_CONTEXT_H_
#define AFFILNET_TESTS_IMPORT_STEP_CONTEXT_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/byte_files.h"
#include "core/call_stack.h"
#include "core/error_report.h"
#include "core/file_system.h"
#include "import/context.h"
#include "tablestore/workspace.h"
#include "testutil/fs_bytes.h"
#include "text/line_output.h"

namespace import_test {

// Answers every error report with "Quit" and records what it was asked and
// which routines were active at that moment.
class QuittingReport : public core::ErrorReport {
 public:
  core::Answer Ask(const core::Error& error) override {
    asked.push_back(error.Message());
    routines = core::ActiveRoutines();
    return core::Answer::kQuit;
  }
  std::vector<std::string> asked;
  std::vector<core::Frame> routines;
};

// A field value for a fixture row: text for character and memo fields, a
// number for numeric ones.
using Value = std::variant<std::string, double>;
using Row = std::vector<Value>;

class StepContext {
 public:
  StepContext()
      : fs_(core::NewMemoryFileSystem()),
        db_(*fs_, report_),
        out_(*fs_, report_, nullptr),
        files_(*fs_, report_),
        ctx_{*fs_, report_, db_, out_, files_} {}

  // "::import" keeps clang-format from reading the name as a module import.
  ::import::Context& ctx() { return ctx_; }
  tablestore::Workspace& db() { return db_; }
  core::FileSystem& fs() { return *fs_; }
  QuittingReport& report() { return report_; }

  // Creates `table` with `fields` and appends `rows` (values in field
  // order), then closes every table.
  void MakeTable(const std::string& table,
                 const std::vector<tablestore::FieldSpec>& fields,
                 const std::vector<Row>& rows) {
    db_.Select(1);
    ASSERT_TRUE(db_.Create(table, fields).ok());
    std::vector<tablestore::Field> handles(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      ASSERT_TRUE(db_.FieldOf(fields[i].name, &handles[i]).ok());
    }
    for (const Row& row : rows) {
      ASSERT_TRUE(db_.Append().ok());
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (const auto* text = std::get_if<std::string>(&row[i])) {
          ASSERT_TRUE(db_.Replace(handles[i], *text).ok());
        } else {
          ASSERT_TRUE(db_.Replace(handles[i], std::get<double>(row[i])).ok());
        }
      }
    }
    ASSERT_TRUE(db_.CloseAll().ok());
  }

  // Every row of `table` in record order: the named fields as stored
  // (character fields with their blank fill, numeric fields as their text,
  // memo fields as their text). Leaves every table closed.
  std::vector<std::vector<std::string>> ReadTable(
      const std::string& table, const std::vector<std::string>& names) {
    std::vector<std::vector<std::string>> rows;
    db_.Select(1);
    EXPECT_TRUE(db_.Use(table).ok());
    std::vector<tablestore::Field> handles(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_TRUE(db_.FieldOf(names[i], &handles[i]).ok());
    }
    while (!db_.Eof()) {
      std::vector<std::string> row;
      for (const tablestore::Field& field : handles) {
        if (field.type == 'M') {
          std::string memo;
          EXPECT_TRUE(db_.Memo(field, &memo).ok());
          row.push_back(memo);
        } else {
          row.emplace_back(db_.Text(field));
        }
      }
      rows.push_back(std::move(row));
      EXPECT_TRUE(db_.Skip().ok());
    }
    EXPECT_TRUE(db_.CloseAll().ok());
    return rows;
  }

  std::vector<tablestore::FieldSpec> StructureOf(const std::string& table) {
    db_.Select(1);
    EXPECT_TRUE(db_.Use(table).ok());
    std::vector<tablestore::FieldSpec> fields = db_.Structure();
    EXPECT_TRUE(db_.CloseAll().ok());
    return fields;
  }

  bool Exists(const std::string& name) { return fs_->IsPlainFile(name); }
  // The whole file, or "" when it does not exist.
  std::string FileBytes(const std::string& name) {
    return testutil::ReadAll(*fs_, name);
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    testutil::WriteAll(*fs_, name, bytes);
  }

 private:
  QuittingReport report_;
  std::unique_ptr<core::FileSystem> fs_;
  tablestore::Workspace db_;
  text::LineOutput out_;
  core::ByteFiles files_;
  ::import::Context ctx_;
};

// A character field value padded to `width`, as a table holds it.
inline std::string Padded(const std::string& text, std::size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

}  // namespace import_test

#endif  // AFFILNET_TESTS_IMPORT_STEP_CONTEXT_H_
