// Runs the first import steps (tables, tagged lines, core records, author
// tables) in process on an in-memory directory, from a data2.txt written by
// the test, and reads the resulting tables back through the work areas.
#ifndef AFFILNET_TESTS_IMPORT_IMPORT1_HARNESS_H_
#define AFFILNET_TESTS_IMPORT_IMPORT1_HARNESS_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_files.h"
#include "core/error_report.h"
#include "core/faulty_file_system.h"
#include "core/file_system.h"
#include "import/context.h"
#include "import/steps.h"
#include "tablestore/workspace.h"
#include "testutil/fs_bytes.h"
#include "testutil/scripted_report.h"
#include "text/line_output.h"
#include "text/number.h"

namespace import1_test {

enum class Through { kGenerate, kTaggedLines, kCoreRecords, kAuthorTables };

using Rows = std::vector<std::vector<std::string>>;

class ImportRun {
 public:
  std::unique_ptr<core::FileSystem> memory = core::NewMemoryFileSystem();
  core::FaultyFileSystem fs{*memory};  // no faults unless a test injects
  testutil::ScriptedReport report;
  tablestore::Workspace db{fs, report};
  text::LineOutput out{fs, report, nullptr};
  core::ByteFiles files{fs, report};
  import::Context ctx{fs, report, db, out, files};

  void WriteFile(const std::string& name, const std::string& bytes) {
    testutil::WriteAll(fs, name, bytes);
  }
  // The whole file; empty when it does not exist.
  std::string ReadFile(const std::string& name) {
    return testutil::ReadAll(fs, name);
  }

  // data2.txt as the input normalisation leaves it: CR LF after every line,
  // the last one too unless `final_line_end` is false.
  void WriteData2(const std::vector<std::string>& lines,
                  bool final_line_end = true) {
    std::string bytes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      bytes += lines[i];
      if (i + 1 < lines.size() || final_line_end) bytes += "\r\n";
    }
    WriteFile("data2.txt", bytes);
  }

  // Runs the steps in import order up to and including `last`.
  core::Status Run(Through last) {
    RETURN_IF_ERROR(import::Generate(ctx));
    if (last == Through::kGenerate) return core::Status();
    RETURN_IF_ERROR(import::LoadTaggedLines(ctx));
    if (last == Through::kTaggedLines) return core::Status();
    RETURN_IF_ERROR(import::AssembleCoreRecords(ctx));
    if (last == Through::kCoreRecords) return core::Status();
    return import::BuildAuthorTables(ctx);
  }

  // Every row of `table` in record order, the listed fields as text:
  // character fields at their full width, numbers as whole digits, memos
  // as stored. Leaves every table closed.
  Rows Read(std::string_view table, const std::vector<std::string>& names) {
    Rows rows;
    db.Select(1);
    EXPECT_TRUE(db.Use(table).ok());
    std::vector<tablestore::Field> fields(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_TRUE(db.FieldOf(names[i], &fields[i]).ok()) << names[i];
    }
    while (!db.Eof()) {
      std::vector<std::string>& row = rows.emplace_back();
      for (const tablestore::Field& field : fields) {
        if (field.type == 'C') {
          row.emplace_back(db.Text(field));
        } else if (field.type == 'N') {
          row.push_back(
              std::to_string(static_cast<std::int64_t>(db.Num(field).value)));
        } else {
          std::string memo;
          EXPECT_TRUE(db.Memo(field, &memo).ok());
          row.push_back(memo);
        }
      }
      EXPECT_TRUE(db.Skip().ok());
    }
    EXPECT_TRUE(db.CloseAll().ok());
    return rows;
  }

  // True when no work area that the steps use holds a table.
  bool AllClosed() {
    bool closed = true;
    for (int area = 1; area <= 9; ++area) {
      db.Select(area);
      closed = closed && !db.InUse();
    }
    db.Select(1);
    return closed;
  }
};

// `s` without trailing blanks.
inline std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace import1_test

#endif  // AFFILNET_TESTS_IMPORT_IMPORT1_HARNESS_H_
