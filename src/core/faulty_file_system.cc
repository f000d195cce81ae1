/*
 * Wraps a base file system and its files so that chosen calls fail. The operations that can fail
 * by rule first ask Check; writes then pass the space limit and after it the write limit before
 * they reach the base. The rules and both byte counters live in the FaultyFileSystem and are
 * shared by the files opened through it, so their calls count together, and it must outlive the
 * use of those files.
 */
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
    std::uint64_t size = 0;
    if (int error = base_->Size(&size)) return error;
    const std::uint64_t end = offset + data.size();
    if (end > size) {
      // The file grows: only as far as the disk has room.
      std::uint64_t growth = end - size;
      std::uint64_t fits = fs_.AllowGrowth(growth);
      if (fits < growth) {
        // Writing 30 bytes at offset 90 into a file of 100 grows it by 20; with room for 5,
        // room_end is 105 and the first 15 bytes are written before ENOSPC is returned.
        std::uint64_t room_end = size + fits;
        if (room_end > offset) {
          if (int error = base_->WriteAt(
                  offset,
                  data.first(static_cast<std::size_t>(room_end - offset)))) {
            return error;
          }
        }
        return ENOSPC;
      }
    }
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
    std::uint64_t old_size = 0;
    if (int error = base_->Size(&old_size)) return error;
    if (size > old_size && fs_.AllowGrowth(size - old_size) < size - old_size) {
      return ENOSPC;
    }
    if (int error = base_->Truncate(size)) return error;
    if (size < old_size) fs_.Release(old_size - size);
    return 0;
  }

  int Size(std::uint64_t* size) override { return base_->Size(size); }

  int Flush() override {
    if (int error = fs_.Check(FaultOp::kFlush, path_)) return error;
    return base_->Flush();
  }

 private:
  FaultyFileSystem& fs_;
  std::string path_;
  std::unique_ptr<File> base_;
};

}  // namespace

void FaultyFileSystem::Inject(const Fault& fault) {
  rules_.push_back(Rule{fault, 0});
}

// Leaves the space limit and both counters as they are, so the total of bytes written goes on from
// where it was.
void FaultyFileSystem::ClearFaults() {
  rules_.clear();
  write_limit_ = UINT64_MAX;
}

// The limit applies to the total since this object was made: set to 100 after 80 bytes it leaves
// 20, and set to 50 it leaves none.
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
    // Counts each match that gets this far, also those before nth. A rule that fires returns at
    // once, so the rules behind it do not count that call.
    ++rule.seen;
    // `times` includes the nth call itself: nth 3 and times 2 give last 4, so matches 3 and 4
    // fail. With times 0 the rule does not fire.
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

void FaultyFileSystem::SetSpaceLimit(std::uint64_t bytes) {
  space_limit_ = bytes;
  space_used_ = 0;
}

std::uint64_t FaultyFileSystem::AllowGrowth(std::uint64_t bytes) {
  std::uint64_t room =
      space_limit_ > space_used_ ? space_limit_ - space_used_ : 0;
  std::uint64_t fits = std::min(bytes, room);
  space_used_ += fits;
  return fits;
}

void FaultyFileSystem::Release(std::uint64_t bytes) {
  // Clamped because files can hold bytes that were not charged, such as those from before the
  // limit was set; the unsigned count would wrap below 0.
  space_used_ -= std::min(bytes, space_used_);
}

int FaultyFileSystem::Open(const std::string& path, OpenMode mode,
                           std::unique_ptr<File>* out) {
  if (int error = Check(FaultOp::kOpen, path)) return error;
  std::unique_ptr<File> base;
  if (int error = base_.Open(path, mode, &base)) return error;
  *out = std::make_unique<FaultyFile>(*this, path, std::move(base));
  return 0;
}

// Asks the base directly, so measuring a file neither trips a fault rule nor advances its count. A
// failure on the way gives length 0.
std::uint64_t FaultyFileSystem::SizeOf(const std::string& path) {
  std::unique_ptr<File> file;
  std::uint64_t size = 0;
  if (base_.IsPlainFile(path) &&
      base_.Open(path, OpenMode::kReadShared, &file) == 0 &&
      file->Size(&size) == 0) {
    return size;
  }
  return 0;
}

int FaultyFileSystem::Create(const std::string& path,
                             std::unique_ptr<File>* out) {
  if (int error = Check(FaultOp::kCreate, path)) return error;
  // Measured before the base creates the file, since the old length is lost afterwards; the room
  // is released only once the creation has worked.
  std::uint64_t old_size = SizeOf(path);
  std::unique_ptr<File> base;
  if (int error = base_.Create(path, &base)) return error;
  Release(old_size);
  *out = std::make_unique<FaultyFile>(*this, path, std::move(base));
  return 0;
}

int FaultyFileSystem::Remove(const std::string& path) {
  if (int error = Check(FaultOp::kRemove, path)) return error;
  std::uint64_t old_size = SizeOf(path);
  if (int error = base_.Remove(path)) return error;
  Release(old_size);
  return 0;
}

bool FaultyFileSystem::IsPlainFile(const std::string& path) {
  return base_.IsPlainFile(path);
}

int FaultyFileSystem::LockDirectory() {
  // A rule matches this path only if its path_contains is empty or ".".
  if (int error = Check(FaultOp::kLock, ".")) return error;
  return base_.LockDirectory();
}

}  // namespace core
