#include "core/faulty_file_system.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace core {
namespace {

class FaultyFile final : public File {
 public:
  FaultyFile(FaultyFileSystem& fs, std::string path, std::unique_ptr<File> base)
      : fs_(fs), path_(std::move(path)), base_(std::move(base)) {}

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out,
             std::size_t* bytes_read) override {
    *bytes_read = 0;
    if (int error = fs_.Check(FaultOp::kRead, path_)) return error;
    return base_->ReadAt(offset, out, bytes_read);
  }

  int WriteAt(std::uint64_t offset,
              std::span<const std::uint8_t> data) override {
    if (int error = fs_.Check(FaultOp::kWrite, path_)) return error;
    std::uint64_t allowed = fs_.AllowWrite(data.size());
    if (allowed < data.size()) {
      if (allowed > 0) {
        if (int error = base_->WriteAt(offset, data.first(allowed))) {
          return error;
        }
      }
      return ENOSPC;
    }
    return base_->WriteAt(offset, data);
  }

  int Truncate(std::uint64_t size) override {
    if (int error = fs_.Check(FaultOp::kTruncate, path_)) return error;
    return base_->Truncate(size);
  }

  int Size(std::uint64_t* size) override { return base_->Size(size); }

 private:
  FaultyFileSystem& fs_;
  std::string path_;
  std::unique_ptr<File> base_;
};

}  // namespace

void FaultyFileSystem::Inject(const Fault& fault) {
  rules_.push_back(Rule{fault, 0});
}

void FaultyFileSystem::ClearFaults() {
  rules_.clear();
  write_limit_ = UINT64_MAX;
}

void FaultyFileSystem::SetWriteLimit(std::uint64_t bytes) {
  write_limit_ = bytes;
}

int FaultyFileSystem::Check(FaultOp op, const std::string& path) {
  for (Rule& rule : rules_) {
    if (rule.fault.op != op) continue;
    if (!rule.fault.path_contains.empty() &&
        path.find(rule.fault.path_contains) == std::string::npos) {
      continue;
    }
    ++rule.seen;
    int last = rule.fault.times < 0 ? INT32_MAX
                                    : rule.fault.nth + rule.fault.times - 1;
    if (rule.seen >= rule.fault.nth && rule.seen <= last) {
      return rule.fault.os_code;
    }
  }
  return 0;
}

std::uint64_t FaultyFileSystem::AllowWrite(std::uint64_t size) {
  std::uint64_t room =
      write_limit_ > bytes_written_ ? write_limit_ - bytes_written_ : 0;
  std::uint64_t allowed = std::min(size, room);
  bytes_written_ += allowed;
  return allowed;
}

int FaultyFileSystem::Open(const std::string& path, OpenMode mode,
                           std::unique_ptr<File>* out) {
  if (int error = Check(FaultOp::kOpen, path)) return error;
  std::unique_ptr<File> base;
  if (int error = base_.Open(path, mode, &base)) return error;
  *out = std::make_unique<FaultyFile>(*this, path, std::move(base));
  return 0;
}

int FaultyFileSystem::Create(const std::string& path,
                             std::unique_ptr<File>* out) {
  if (int error = Check(FaultOp::kCreate, path)) return error;
  std::unique_ptr<File> base;
  if (int error = base_.Create(path, &base)) return error;
  *out = std::make_unique<FaultyFile>(*this, path, std::move(base));
  return 0;
}

int FaultyFileSystem::Remove(const std::string& path) {
  if (int error = Check(FaultOp::kRemove, path)) return error;
  return base_.Remove(path);
}

bool FaultyFileSystem::IsPlainFile(const std::string& path) {
  return base_.IsPlainFile(path);
}

}  // namespace core
