// A complete step context on the in-memory file system, for tests of the
// import and network steps: work areas, line output with a captured screen,
// byte files and a scripted error report (without a script it records
// every error and answers "Quit"). The file system fails only where a test
// injects a fault. Fixture tables are built directly through the work
// areas; tables and files are read back after the steps.
#ifndef AFFILNET_TESTUTIL_STAGE_CONTEXT_H_
#define AFFILNET_TESTUTIL_STAGE_CONTEXT_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_files.h"
#include "core/faulty_file_system.h"
#include "core/file_system.h"
#include "stage/context.h"
#include "tablestore/workspace.h"
#include "testutil/scripted_report.h"
#include "text/line_output.h"

namespace testutil {

class CapturedScreen : public text::ConsoleSink {
 public:
  void WriteConsole(std::string_view bytes) override { shown.append(bytes); }
  std::string shown;
};

// One row of a table: the values in field order, numbers as text.
using Row = std::vector<std::string>;

// How ReadTable gives the values of a row.
enum class Values {
  // Character fields without trailing blanks, numbers as their digits
  // without blanks (a blank number as 0), memo fields as their text.
  kTrimmed,
  // Character and numeric fields with every byte stored, memo fields as
  // their text.
  kStored,
};

class StageContext {
 public:
  StageContext();
  // Closes every table and file, expecting no error.
  ~StageContext();

  stage::Context& ctx() { return ctx_; }
  tablestore::Workspace& db() { return db_; }
  core::FaultyFileSystem& fs() { return fs_; }
  ScriptedReport& report() { return report_; }
  const std::string& screen() const { return screen_.shown; }

  // Creates `table` with `fields` and appends `rows` (a numeric value as
  // its text), in a spare work area that is left empty afterwards; the
  // current area stays current. Fails the test on any error.
  void MakeTable(const std::string& table,
                 const std::vector<tablestore::FieldSpec>& fields,
                 const std::vector<Row>& rows);
  // Every row of `table` in record order, opened in a spare work area and
  // closed again: the values of `fields` (all fields when empty).
  std::vector<Row> ReadTable(const std::string& table,
                             const std::vector<std::string>& fields = {},
                             Values values = Values::kTrimmed);
  // The field list of `table`.
  std::vector<tablestore::FieldSpec> StructureOf(const std::string& table);

  // The bytes of a file; empty when it does not exist.
  std::string ReadFile(const std::string& name);
  // Creates (truncates) the file with these bytes.
  void WriteFile(const std::string& name, const std::string& bytes);
  // data2.txt as the input normalisation leaves it: CR LF after every line,
  // the last one too unless `final_line_end` is false.
  void WriteData2(const std::vector<std::string>& lines,
                  bool final_line_end = true);
  bool Exists(const std::string& name) { return fs_.IsPlainFile(name); }
  // True when no work area that the steps use holds a table.
  bool AllClosed();

  // The import as it runs, from the creation of the empty tables (after
  // the normalisation: data2.txt is the test's) through the step `last`.
  core::Status RunImportThrough(core::Status (*last)(stage::Context&));

 private:
  std::unique_ptr<core::FileSystem> memory_;
  core::FaultyFileSystem fs_;
  ScriptedReport report_;
  CapturedScreen screen_;
  tablestore::Workspace db_;
  text::LineOutput out_;
  core::ByteFiles files_;
  stage::Context ctx_;
};

// A character field value padded to `width`, as a table holds it.
std::string Padded(const std::string& text, std::size_t width);
// `s` without trailing blanks.
std::string Trimmed(std::string_view s);

}  // namespace testutil

#endif  // AFFILNET_TESTUTIL_STAGE_CONTEXT_H_
