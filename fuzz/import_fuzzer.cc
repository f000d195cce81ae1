// The whole run on arbitrary bytes as data.txt, in memory: every import step
// with a clear all where the import does one, then the network stage, as a
// run without a screen that answers every report with "Quit". Whatever the
// input, the run must end without a crash or a hang, and every table, memo
// and index file it leaves must be sound, also after a quit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "core/byte_files.h"
#include "core/error_report.h"
#include "core/file_system.h"
#include "import/steps.h"
#include "network/steps.h"
#include "tablestore/check.h"
#include "tablestore/index_check.h"
#include "tablestore/workspace.h"
#include "text/line_output.h"

namespace {

// Bounds the work per input: the address pairs of one record grow with the
// square of its lines, so both the size and the line count are capped.
constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::size_t kMaxLineEnds = 600;

using core::Status;

class QuitReport : public core::ErrorReport {
 public:
  core::Answer Ask(const core::Error&) override { return core::Answer::kQuit; }
};

// The memory file system, remembering every name created, so that the
// files left behind can be checked afterwards.
class RecordingFileSystem : public core::FileSystem {
 public:
  RecordingFileSystem() : fs_(core::NewMemoryFileSystem()) {}

  int Open(const std::string& path, core::OpenMode mode,
           std::unique_ptr<core::File>* out) override {
    return fs_->Open(path, mode, out);
  }
  int Create(const std::string& path,
             std::unique_ptr<core::File>* out) override {
    created_.insert(path);
    return fs_->Create(path, out);
  }
  int Remove(const std::string& path) override { return fs_->Remove(path); }
  bool IsPlainFile(const std::string& path) override {
    return fs_->IsPlainFile(path);
  }
  int LockDirectory() override { return fs_->LockDirectory(); }

  const std::set<std::string>& created() const { return created_; }

 private:
  std::unique_ptr<core::FileSystem> fs_;
  std::set<std::string> created_;
};

// The import in the order and with the clear alls of a real run.
Status ClearAll(import::Context& ctx) {
  RETURN_IF_ERROR(ctx.db.CloseAll());
  return ctx.out.ClearAll();
}

Status RunAll(import::Context& ctx) {
  struct Step {
    Status (*run)(import::Context&);
    bool clear_all_after;
  };
  constexpr Step kSteps[] = {
      {&import::NormalizeInput, false},
      {&import::Generate, false},
      {&import::LoadTaggedLines, true},
      {&import::AssembleCoreRecords, true},
      {&import::BuildAuthorTables, true},
      {&import::BuildAddressTables, true},
      {&import::BuildCitedReferences, false},
      {&import::BuildKeywordTables, false},
      {&import::ExportAbstracts, true},
      {&import::BuildCategoryProfile, false},
  };
  RETURN_IF_ERROR(ClearAll(ctx));
  for (const Step& step : kSteps) {
    RETURN_IF_ERROR(step.run(ctx));
    if (step.clear_all_after) RETURN_IF_ERROR(ClearAll(ctx));
  }
  RETURN_IF_ERROR(network::BuildVocabulary(ctx));
  RETURN_IF_ERROR(network::AccumulateEdges(ctx));
  RETURN_IF_ERROR(ctx.db.CloseAll());
  RETURN_IF_ERROR(network::WriteNetworkFiles(ctx));
  RETURN_IF_ERROR(ClearAll(ctx));
  return ctx.out.CloseAll();
}

bool EndsWith(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

[[noreturn]] void Unsound(const std::string& name, const std::string& problem) {
  std::fprintf(stderr, "%s left unsound: %s\n", name.c_str(), problem.c_str());
  std::abort();
}

void CheckLeftFiles(RecordingFileSystem& fs) {
  for (const std::string& name : fs.created()) {
    if (!fs.IsPlainFile(name)) continue;
    std::string problem;
    if (EndsWith(name, ".dbf") && !tablestore::CheckTable(fs, name, &problem)) {
      Unsound(name, problem);
    }
    if (EndsWith(name, ".dbt") && !tablestore::CheckMemo(fs, name, &problem)) {
      Unsound(name, problem);
    }
    if (EndsWith(name, ".ntx")) {
      tablestore::IndexCheckOptions options;
      options.require_half_full = true;
      tablestore::IndexCheckResult result;
      if (!tablestore::CheckIndex(fs, name, options, &result).ok()) {
        Unsound(name, result.problems.empty() ? std::string("cannot open")
                                              : result.problems.front());
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > kMaxInput) return 0;
  std::size_t line_ends = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' || data[i] == '\r') ++line_ends;
  }
  if (line_ends > kMaxLineEnds) return 0;

  RecordingFileSystem fs;
  {
    std::unique_ptr<core::File> input;
    if (fs.Create("data.txt", &input) != 0) std::abort();
    if (input->WriteAt(0, std::span<const std::uint8_t>(data, size)) != 0) {
      std::abort();
    }
  }
  QuitReport report;
  {
    tablestore::Workspace db(fs, report);
    text::LineOutput out(fs, report, nullptr);
    core::ByteFiles files(fs, report);
    import::Context ctx{fs, report, db, out, files};
    Status status = RunAll(ctx);
    if (!status.ok()) {
      // A quit closes everything as the end of a real run does.
      if (!status.is_quit()) std::abort();
      db.CloseAllAfterQuit();
      (void)out.CloseAll();
    }
  }
  CheckLeftFiles(fs);
  return 0;
}
