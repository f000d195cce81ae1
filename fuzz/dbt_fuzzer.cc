// Opens a memo file made of arbitrary bytes beside a small valid table
// whose records refer to its first blocks, reads every value, writes a new
// one, packs and closes, all in memory. Any input must give errors through
// the report, never a crash or a hang; after the pack both files must be
// sound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/error_report.h"
#include "core/file_system.h"
#include "tablestore/check.h"
#include "tablestore/workspace.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

class PassOver : public core::ErrorReport {
 public:
  core::Answer Ask(const core::Error& error) override {
    return error.can_default ? core::Answer::kDefault : core::Answer::kQuit;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > kMaxInput) return 0;
  std::unique_ptr<core::FileSystem> fs = core::NewMemoryFileSystem();
  PassOver report;
  {
    tablestore::Workspace db(*fs, report);
    if (!db.Create("t", {{"m", "M", 10, 0}, {"n", "C", 4, 0}}).ok()) abort();
    tablestore::Field m;
    if (!db.FieldOf("m", &m).ok()) abort();
    // Records refer to blocks 1..6 of the memo file, written below.
    for (int i = 0; i < 6; ++i) {
      if (!db.Append().ok() || !db.Replace(m, "placeholder").ok()) abort();
    }
    if (!db.CloseAll().ok()) abort();
  }
  {
    std::unique_ptr<core::File> file;
    if (fs->Create("t.dbt", &file) != 0) abort();
    (void)file->WriteAt(0, std::span(data, size));
  }
  tablestore::Workspace db(*fs, report);
  bool opened = false;
  if (!db.Use("t", &opened).ok() || !opened) return 0;
  tablestore::Field m;
  if (!db.FieldOf("m", &m).ok()) return 0;
  std::string value;
  for (; !db.Eof(); (void)db.Skip()) {
    if (!db.Memo(m, &value).ok()) return 0;
  }
  if (!db.GoTo(2).ok() || !db.Replace(m, "new value").ok()) return 0;
  if (!db.GoTo(3).ok() || !db.Delete().ok()) return 0;
  if (!db.Pack().ok() || !db.CloseAll().ok()) return 0;
  std::string problem;
  if (!tablestore::CheckMemo(*fs, "t.dbt", &problem) ||
      !tablestore::CheckTable(*fs, "t.dbf", &problem)) {
    std::fprintf(stderr, "packed files unsound: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
