// A complete step context on the in-memory file system, for tests of the
// import and network steps: work areas, line output with a captured screen,
// byte files and an error report that records every error and quits.
// Fixture tables are built directly through the work areas.
#ifndef AFFILNET_TESTUTIL_STAGE_CONTEXT_H_
#define AFFILNET_TESTUTIL_STAGE_CONTEXT_H_

#include <memory>
#include <string>
#include <vector>

#include "core/byte_files.h"
#include "core/error_report.h"
#include "core/file_system.h"
#include "import/context.h"
#include "tablestore/workspace.h"
#include "text/line_output.h"

namespace testutil {

// Answers "Quit" to every error and keeps what it was asked.
class QuittingReport : public core::ErrorReport {
 public:
  core::Answer Ask(const core::Error& error) override {
    asked.push_back(error);
    return core::Answer::kQuit;
  }
  std::vector<core::Error> asked;
};

class CapturedScreen : public text::ConsoleSink {
 public:
  void WriteConsole(std::string_view bytes) override { shown.append(bytes); }
  std::string shown;
};

// One row of a fixture table: the values in field order, numbers as text.
using Row = std::vector<std::string>;

class StageContext {
 public:
  StageContext();
  ~StageContext();

  import::Context& ctx(){return *ctx_;
} tablestore::Workspace& db() {
  return *db_;
}
core::FileSystem& fs() { return *fs_; }
QuittingReport& report() { return report_; }
const std::string& screen() const { return screen_.shown; }

// Creates `table` with `fields` and `rows` (in the current area, which is
// left empty afterwards). Fails the test on any error.
void MakeTable(const std::string& table,
               const std::vector<tablestore::FieldSpec>& fields,
               const std::vector<Row>& rows);
// Every row of `table` (opened in a spare area), fields as stored with
// trailing blanks removed, numbers as their stored text without blanks.
std::vector<Row> ReadTable(const std::string& table);
// The bytes of a file; empty when it does not exist.
std::string ReadFile(const std::string& name);
bool Exists(const std::string& name) { return fs_->IsPlainFile(name); }

private:
std::unique_ptr<core::FileSystem> fs_;
QuittingReport report_;
CapturedScreen screen_;
std::unique_ptr<tablestore::Workspace> db_;
std::unique_ptr<text::LineOutput> out_;
std::unique_ptr<core::ByteFiles> files_;
std::unique_ptr<import::Context> ctx_;
};  // namespace testutil

}  // namespace testutil

#endif  // AFFILNET_TESTUTIL_STAGE_CONTEXT_H_
