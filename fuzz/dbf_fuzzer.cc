// Opens and walks a table file made of arbitrary bytes (with a small valid
// memo file beside it), changes it, packs it and closes it, all in memory.
// Any input must give errors through the report, never a crash or a hang;
// a file that was sound before must still be sound afterwards.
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
constexpr std::int64_t kMaxRecords = 5000;

// Passes over whatever it may, else quits: the run goes on as far as it can.
class PassOver : public core::ErrorReport {
 public:
  core::Answer Ask(const core::Error& error) override {
    return error.can_default ? core::Answer::kDefault : core::Answer::kQuit;
  }
};

void Write(core::FileSystem& fs, const std::string& path,
           const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<core::File> file;
  if (fs.Create(path, &file) != 0) return;
  (void)file->WriteAt(0, std::span(data, size));
}

std::string Memo() {
  std::string memo(512, '\0');
  memo[0] = 3;  // next free block
  memo[5] = 2;
  memo.replace(8, 7, "Vexlora");
  memo += "first value\x1a\x1a";
  memo.resize(1024, '\0');
  memo += std::string(600, 'x') + "\x1a\x1a";
  return memo;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > kMaxInput) return 0;
  std::unique_ptr<core::FileSystem> fs = core::NewMemoryFileSystem();
  Write(*fs, "t.dbf", data, size);
  std::string memo = Memo();
  Write(*fs, "t.dbt", reinterpret_cast<const std::uint8_t*>(memo.data()),
        memo.size());
  std::string problem;
  const bool sound = tablestore::CheckTable(*fs, "t.dbf", &problem);

  PassOver report;
  tablestore::Workspace db(*fs, report);
  bool opened = false;
  if (!db.Use("t", &opened).ok() || !opened) return 0;
  std::vector<tablestore::FieldSpec> fields = db.Structure();
  std::vector<tablestore::Field> handles;
  for (const tablestore::FieldSpec& f : fields) {
    tablestore::Field handle;
    if (!db.FieldOf(f.name, &handle).ok()) return 0;
    handles.push_back(handle);
  }
  std::string value;
  for (std::int64_t n = 0; !db.Eof() && n < kMaxRecords; ++n) {
    for (const tablestore::Field& f : handles) {
      if (f.type == 'C') (void)db.Text(f);
      if (f.type == 'N') (void)db.Num(f);
      if (f.type == 'M' && !db.Memo(f, &value).ok()) return 0;
    }
    if (n % 3 == 0 && !db.Delete().ok()) return 0;
    if (!db.Skip().ok()) return 0;
  }
  if (!db.Append().ok()) return 0;
  for (const tablestore::Field& f : handles) {
    tablestore::Status s =
        f.type == 'N' ? db.Replace(f, 1.0) : db.Replace(f, "fuzz");
    if (!s.ok()) return 0;
  }
  if (db.RecCount() <= kMaxRecords && !db.Pack().ok()) return 0;
  if (!db.CloseAll().ok()) return 0;
  if (sound && !tablestore::CheckTable(*fs, "t.dbf", &problem)) {
    std::fprintf(stderr, "sound table left unsound: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
