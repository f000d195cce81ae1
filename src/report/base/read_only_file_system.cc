#include "report/base/read_only_file_system.h"

#include <cerrno>

namespace report {
namespace {

class ReadOnlyFileSystem final : public core::FileSystem {
 public:
  explicit ReadOnlyFileSystem(core::FileSystem& base) : base_(base) {}

  int Open(const std::string& path, core::OpenMode,
           std::unique_ptr<core::File>* out) override {
    if (!base_.IsPlainFile(path)) {
      // There all the same (Version sees it): a FIFO, a device, a
      // directory. Missing names go on to the open, which tells so.
      core::FileVersion version;
      if (base_.Version(path, &version) == 0) return kNotPlainFile;
    }
    return base_.Open(path, core::OpenMode::kReadShared, out);
  }
  int Create(const std::string&, std::unique_ptr<core::File>*) override {
    return EROFS;
  }
  int Remove(const std::string&) override { return EROFS; }
  bool IsPlainFile(const std::string& path) override {
    return base_.IsPlainFile(path);
  }
  // A reader never takes a run's exclusive lock; it holds a shared one of
  // its own (run_lock.h).
  int LockDirectory() override { return EROFS; }

 private:
  core::FileSystem& base_;
};

}  // namespace

std::unique_ptr<core::FileSystem> NewReadOnlyFileSystem(
    core::FileSystem& base) {
  return std::make_unique<ReadOnlyFileSystem>(base);
}

}  // namespace report
