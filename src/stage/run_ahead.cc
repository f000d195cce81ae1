#include "stage/run_ahead.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/byte_files.h"
#include "core/error_report.h"
#include "core/helper_thread.h"
#include "tablestore/workspace.h"
#include "text/line_output.h"

namespace stage {
namespace {

// The largest file a step run ahead may write that is kept to be put back.
constexpr std::uint64_t kKeepLimit = 1 << 20;
// Blocks each table of a step run ahead caches: fewer than the stage's
// tables, so that the run's peak stays near what it is without.
constexpr std::size_t kAheadTableCacheBlocks = 16;

// The file system of a step run ahead: the files it writes are opened and
// made as asked; every other file is opened for reading only, and neither
// made nor removed.
class AheadFileSystem final : public core::FileSystem {
 public:
  AheadFileSystem(std::unique_ptr<core::FileSystem> base,
                  std::vector<std::string> writes)
      : base_(std::move(base)), writes_(std::move(writes)) {}

  int Open(const std::string& path, core::OpenMode mode,
           std::unique_ptr<core::File>* out) override {
    if (!Writes(path)) mode = core::OpenMode::kReadShared;
    return base_->Open(path, mode, out);
  }
  int Create(const std::string& path,
             std::unique_ptr<core::File>* out) override {
    return Writes(path) ? base_->Create(path, out) : EACCES;
  }
  int CreateAnonymous(std::unique_ptr<core::File>* out) override {
    return base_->CreateAnonymous(out);
  }
  int Version(const std::string& path, core::FileVersion* out) override {
    return base_->Version(path, out);
  }
  int Remove(const std::string& path) override {
    return Writes(path) ? base_->Remove(path) : EACCES;
  }
  bool IsPlainFile(const std::string& path) override {
    return base_->IsPlainFile(path);
  }
  void KeepInMemory(const std::string& path) override {
    base_->KeepInMemory(path);
  }
  // The run holds the directory already.
  int LockDirectory() override { return 0; }

 private:
  bool Writes(const std::string& path) const {
    return std::find(writes_.begin(), writes_.end(), path) != writes_.end();
  }

  std::unique_ptr<core::FileSystem> base_;
  const std::vector<std::string> writes_;
};

}  // namespace

StepAhead::~StepAhead() { Abandon(); }

bool StepAhead::Start(Context& ctx, const Step& step) {
  if (!ctx.ahead_file_system || thread_.joinable()) return false;
  std::vector<std::string> writes;
  for (Files names : {step.writes, step.rewrites}) {
    for (std::string_view name : names) {
      std::string path(internal::FileOf(name));
      if (std::find(writes.begin(), writes.end(), path) == writes.end()) {
        writes.push_back(std::move(path));
      }
    }
  }
  std::vector<Kept> kept;
  for (const std::string& path : writes) {
    Kept k{path, ctx.fs.IsPlainFile(path), {}};
    if (k.existed) {
      std::unique_ptr<core::File> file;
      std::uint64_t size = 0;
      if (ctx.fs.Open(path, core::OpenMode::kReadShared, &file) != 0 ||
          file->Size(&size) != 0 || size > kKeepLimit) {
        return false;
      }
      k.bytes.resize(static_cast<std::size_t>(size));
      std::size_t got = 0;
      if (file->ReadAt(
              0,
              std::span(reinterpret_cast<std::uint8_t*>(k.bytes.data()),
                        k.bytes.size()),
              &got) != 0 ||
          got != k.bytes.size()) {
        return false;
      }
    }
    kept.push_back(std::move(k));
  }
  std::unique_ptr<core::FileSystem> base = ctx.ahead_file_system();
  if (base == nullptr) return false;
  std::map<std::string, Context::UnnamedFile, std::less<>> unnamed;
  for (const auto& [key, file] : ctx.unnamed) {
    Context::UnnamedFile again{nullptr, file.size, file.items};
    if (file.file != nullptr && base->OpenAgain(*file.file, &again.file) != 0) {
      return false;
    }
    unnamed.emplace(key, std::move(again));
  }
  ran_through_ = false;
  dropped_.clear();
  // What the thread takes over (shared, since a thread's work is copied).
  struct Handed {
    std::unique_ptr<core::FileSystem> base;
    std::vector<std::string> writes;
    std::map<std::string, Context::UnnamedFile, std::less<>> unnamed;
    std::vector<std::string> keys;  // of the files handed on
  };
  std::vector<std::string> keys;
  for (const auto& entry : unnamed) keys.push_back(entry.first);
  auto handed = std::make_shared<Handed>(Handed{
      std::move(base), std::move(writes), std::move(unnamed), std::move(keys)});
  auto run = [this, &step, handed] {
    AheadFileSystem fs(std::move(handed->base), std::move(handed->writes));
    core::QuitReport report;
    tablestore::Workspace db(fs, report, kAheadTableCacheBlocks);
    text::LineOutput out(fs, report, nullptr);
    core::ByteFiles files(fs, report);
    Context ahead{fs, report, db, out, files};
    ahead.unnamed = std::move(handed->unnamed);
    Status status = step.run(ahead);
    if (status.ok() && step.clear_all_after) status = ClearAll(ahead);
    if (status.ok()) status = out.CloseAll();
    ran_through_ = status.ok();
    for (const std::string& key : handed->keys) {
      const auto kept = ahead.unnamed.find(key);
      if (kept == ahead.unnamed.end() || kept->second.file == nullptr) {
        dropped_.push_back(key);
      }
    }
  };
  if (!core::StartHelperThread(std::move(run), &thread_)) return false;
  fs_ = &ctx.fs;
  kept_ = std::move(kept);
  return true;
}

bool StepAhead::Finish(Context& ctx) {
  if (!thread_.joinable()) return false;
  thread_.join();
  if (!ran_through_) {
    PutBack();
    return false;
  }
  kept_.clear();
  for (const std::string& key : dropped_) ctx.unnamed.erase(key);
  dropped_.clear();
  return true;
}

void StepAhead::Abandon() {
  if (!thread_.joinable()) return;
  thread_.join();
  PutBack();
}

void StepAhead::PutBack() {
  // Best effort: where a file cannot be put back, it stays as the step
  // left it, closed and consistent.
  for (const Kept& k : kept_) {
    if (!k.existed) {
      (void)fs_->Remove(k.path);
      continue;
    }
    std::unique_ptr<core::File> file;
    if (fs_->Create(k.path, &file) != 0) continue;
    (void)file->WriteAt(
        0, std::span(reinterpret_cast<const std::uint8_t*>(k.bytes.data()),
                     k.bytes.size()));
    (void)file->Flush();
  }
  kept_.clear();
}

}  // namespace stage
