// The import's and the network stage's tables of steps as contracts: every
// file a step touches is named in its row, every file a row names as
// written is written, the files rewritten in place are kept in memory before
// any step writes them, no step run ahead clashes with a step beside it, and
// whole stages leave the same bytes with steps run ahead as without.
#include "wos/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_files.h"
#include "core/faulty_file_system.h"
#include "core/file_system.h"
#include "network/pipeline.h"
#include "stage/steps.h"
#include "tablestore/workspace.h"
#include "testutil/fs_bytes.h"
#include "testutil/scripted_report.h"
#include "testutil/temp_dir.h"
#include "text/line_output.h"
#include "wos/steps.h"

namespace wos {
namespace {

const std::string kSample =
    std::string(AFFILNET_TEST_DATA) + "/sample_export.txt";

// What the steps did to the files, step by step.
struct Touches {
  std::string step;  // the step at work, "" before the first
  // Files opened or read, and files made, written, cut or removed, by step.
  std::map<std::string, std::set<std::string>> opened, written;
  // KeepInMemory calls, and the step at work at the first write of each
  // file.
  std::set<std::string> kept;
  std::map<std::string, std::string> first_written_in;
  std::set<std::string> kept_before_written;

  void Opened(const std::string& path) { opened[step].insert(path); }
  void Written(const std::string& path) {
    written[step].insert(path);
    if (first_written_in.emplace(path, step).second && kept.contains(path)) {
      kept_before_written.insert(path);
    }
  }
};

class RecordingFile final : public core::File {
 public:
  RecordingFile(std::unique_ptr<core::File> base, std::string path,
                Touches& touches)
      : base_(std::move(base)), path_(std::move(path)), touches_(touches) {}
  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out,
             std::size_t* bytes_read) override {
    return base_->ReadAt(offset, out, bytes_read);
  }
  int WriteAt(std::uint64_t offset,
              std::span<const std::uint8_t> data) override {
    touches_.Written(path_);
    return base_->WriteAt(offset, data);
  }
  int Truncate(std::uint64_t size) override {
    touches_.Written(path_);
    return base_->Truncate(size);
  }
  int Size(std::uint64_t* size) override { return base_->Size(size); }
  int Flush() override { return base_->Flush(); }

 private:
  std::unique_ptr<core::File> base_;
  const std::string path_;
  Touches& touches_;
};

class RecordingFileSystem final : public core::FileSystem {
 public:
  RecordingFileSystem(core::FileSystem& base, Touches& touches)
      : base_(base), touches_(touches) {}
  int Open(const std::string& path, core::OpenMode mode,
           std::unique_ptr<core::File>* out) override {
    const int error = base_.Open(path, mode, out);
    if (error == 0) {
      touches_.Opened(path);
      *out = std::make_unique<RecordingFile>(std::move(*out), path, touches_);
    }
    return error;
  }
  int Create(const std::string& path,
             std::unique_ptr<core::File>* out) override {
    touches_.Written(path);
    const int error = base_.Create(path, out);
    if (error == 0) {
      *out = std::make_unique<RecordingFile>(std::move(*out), path, touches_);
    }
    return error;
  }
  int CreateAnonymous(std::unique_ptr<core::File>* out) override {
    return base_.CreateAnonymous(out);
  }
  // No versions: nothing built is taken again, so every step writes all
  // it may write.
  void KeepInMemory(const std::string& path) override {
    touches_.kept.insert(path);
    base_.KeepInMemory(path);
  }
  int Remove(const std::string& path) override {
    touches_.Written(path);
    return base_.Remove(path);
  }
  bool IsPlainFile(const std::string& path) override {
    return base_.IsPlainFile(path);
  }
  int LockDirectory() override { return base_.LockDirectory(); }

 private:
  core::FileSystem& base_;
  Touches& touches_;
};

std::set<std::string> FilesOf(std::initializer_list<stage::Files> lists) {
  std::set<std::string> files;
  for (stage::Files list : lists) {
    for (std::string_view name : list) {
      files.emplace(name.substr(0, name.find(':')));
    }
  }
  return files;
}

// The import and the network stage, in a context of their own on `fs`.
struct Stages {
  explicit Stages(core::FileSystem& fs) : fs(fs) {}
  core::Status Run(const stage::BeforeStep& before = nullptr) {
    core::Status status = RunImport(ctx, before);
    if (status.ok()) status = stage::ClearAll(ctx);
    if (status.ok()) status = network::RunNetwork(ctx, before);
    if (status.ok()) status = stage::ClearAll(ctx);
    if (status.ok()) status = out.CloseAll();
    return status;
  }
  core::FileSystem& fs;
  testutil::ScriptedReport report;
  tablestore::Workspace db{fs, report};
  text::LineOutput out{fs, report, nullptr};
  core::ByteFiles files{fs, report};
  stage::Context ctx{fs, report, db, out, files};
};

TEST(ImportPipeline, EveryStepTouchesWhatItsRowNamesAndNothingElse) {
  std::unique_ptr<core::FileSystem> memory = core::NewMemoryFileSystem();
  testutil::WriteAll(*memory, "data.txt", testutil::ReadFileBytes(kSample));
  Touches touches;
  RecordingFileSystem fs(*memory, touches);
  Stages stages(fs);
  auto at = [&](const stage::Step& step) { touches.step = step.title; };
  ASSERT_TRUE(RunImport(stages.ctx, at).ok());
  ASSERT_TRUE(stage::ClearAll(stages.ctx).ok());
  // What the network stage does before its first step.
  touches.step = "network";
  ASSERT_TRUE(network::RunNetwork(stages.ctx, at).ok());
  ASSERT_TRUE(stage::ClearAll(stages.ctx).ok());
  ASSERT_TRUE(stages.out.CloseAll().ok());

  std::set<std::string> rewritten;
  for (std::span<const stage::Step> steps :
       {ImportSteps(), network::NetworkSteps()}) {
    for (const stage::Step& step : steps) {
      SCOPED_TRACE(step.title);
      const std::set<std::string> writes =
          FilesOf({step.writes, step.rewrites});
      const std::set<std::string> named =
          FilesOf({step.reads, step.writes, step.rewrites});
      const std::set<std::string>& written = touches.written[step.title];
      std::set<std::string> touched = touches.opened[step.title];
      touched.insert(written.begin(), written.end());
      for (const std::string& file : written) {
        EXPECT_TRUE(writes.contains(file)) << "writes " << file;
      }
      for (const std::string& file : touched) {
        EXPECT_TRUE(named.contains(file)) << "touches " << file;
      }
      // A table read may come from blocks read before: only the writes
      // are sure to show.
      for (const std::string& file : writes) {
        EXPECT_TRUE(written.contains(file)) << "names " << file;
      }
      for (const std::string& file : FilesOf({step.rewrites})) {
        rewritten.insert(file);
        EXPECT_TRUE(written.contains(file)) << "rewrites " << file;
      }
    }
  }
  // Outside the steps: nothing before the import; the network files of an
  // earlier run erased as the network stage starts.
  EXPECT_TRUE(touches.written[""].empty());
  EXPECT_EQ(touches.written["network"],
            (std::set<std::string>{"fmtrx.net", "mtrx.net"}));
  EXPECT_EQ(touches.kept, rewritten);
  EXPECT_EQ(touches.kept_before_written, rewritten);
}

TEST(ImportPipeline, NoStepRunAheadClashesWithAStepBesideIt) {
  for (std::span<const stage::Step> steps :
       {ImportSteps(), network::NetworkSteps()}) {
    const stage::Clash clash = stage::FindClash(steps);
    EXPECT_EQ(clash.ahead, 0) << clash.beside << " " << clash.file;
  }
  // The categories run ahead after the addresses would make temp.dbf while
  // the keywords make theirs, and read wc.dbf while the keywords make it.
  std::vector<stage::Step> wrong(ImportSteps().begin(), ImportSteps().end());
  wrong.back().ahead_after = "addresses (cs, rp, csau)";
  const stage::Clash clash = stage::FindClash(wrong);
  EXPECT_EQ(clash.ahead, 10);
  EXPECT_EQ(clash.beside, 8);
  EXPECT_EQ(clash.file, "temp.dbf");
  // Both steps that may run ahead do, in the import.
  EXPECT_EQ(std::count_if(ImportSteps().begin(), ImportSteps().end(),
                          [](const stage::Step& step) {
                            return !step.ahead_after.empty();
                          }),
            2);
}

// Every file of a directory, a .dbf file without the date of its last
// update (bytes 1 to 3).
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string bytes = testutil::ReadFileBytes(entry.path().string());
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".dbf") && bytes.size() >= 4) bytes.replace(1, 3, "...");
    files.emplace(name, std::move(bytes));
  }
  return files;
}

// A file system for a step run ahead whose writes to one file fail.
class FailingAhead final : public core::FileSystem {
 public:
  FailingAhead(const std::string& root, const std::string& failing)
      : base_(core::NewPosixFileSystem(root)), faulty_(*base_) {
    faulty_.Inject(
        {.op = core::FaultOp::kWrite, .path_contains = failing, .times = -1});
  }
  int Open(const std::string& path, core::OpenMode mode,
           std::unique_ptr<core::File>* out) override {
    return faulty_.Open(path, mode, out);
  }
  int Create(const std::string& path,
             std::unique_ptr<core::File>* out) override {
    return faulty_.Create(path, out);
  }
  int CreateAnonymous(std::unique_ptr<core::File>* out) override {
    return base_->CreateAnonymous(out);
  }
  int OpenAgain(core::File& file, std::unique_ptr<core::File>* out) override {
    return base_->OpenAgain(file, out);
  }
  int Remove(const std::string& path) override { return faulty_.Remove(path); }
  bool IsPlainFile(const std::string& path) override {
    return faulty_.IsPlainFile(path);
  }
  int LockDirectory() override { return 0; }

 private:
  std::unique_ptr<core::FileSystem> base_;
  core::FaultyFileSystem faulty_;
};

// Whole stages on the real file system: in turn, with the steps run ahead,
// and with a step run ahead that fails and runs again in its turn.
TEST(ImportPipeline, StepsRunAheadLeaveTheSameFilesAsStepsInTurn) {
  auto run = [](const std::string& failing, int* started) {
    testutil::ScopedTempDir dir;
    testutil::WriteFileBytes(dir.File("data.txt"),
                             testutil::ReadFileBytes(kSample));
    std::unique_ptr<core::FileSystem> fs = core::NewPosixFileSystem(dir.path());
    {
      Stages stages(*fs);
      if (started != nullptr) {
        stages.ctx.ahead_file_system =
            [&dir, failing, started]() -> std::unique_ptr<core::FileSystem> {
          ++*started;
          if (!failing.empty()) {
            return std::make_unique<FailingAhead>(dir.path(), failing);
          }
          return core::NewPosixFileSystem(dir.path());
        };
      }
      EXPECT_TRUE(stages.Run().ok());
      EXPECT_TRUE(stages.report.asked().empty());
    }
    return Files(dir.path());
  };
  const std::map<std::string, std::string> in_turn = run("", nullptr);
  ASSERT_TRUE(in_turn.contains("fmtrx.net"));
  for (const std::string failing : {"", "cr.dbf", "abstract.txt"}) {
    SCOPED_TRACE(failing.empty() ? "ahead" : "ahead, failing on " + failing);
    int started = 0;
    const std::map<std::string, std::string> ahead = run(failing, &started);
    EXPECT_EQ(started, 2);
    ASSERT_EQ(ahead.size(), in_turn.size());
    for (const auto& [name, bytes] : in_turn) {
      EXPECT_TRUE(ahead.contains(name) && ahead.at(name) == bytes) << name;
    }
  }
}

}  // namespace
}  // namespace wos
