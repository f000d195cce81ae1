// A file system that passes every call to another one, except those chosen
// to fail: the Nth call of a kind, calls on paths that contain a given text,
// writes that would take the total bytes written past a limit, or writes
// that would make the files grow past the room left on a disk. Used by
// tests and fuzzers to reach every failure path. It keeps no file versions
// (FileSystem::Version), so that nothing built is taken again and every
// operation a fault counts is made as without versions.
#ifndef AFFILNET_CORE_FAULTY_FILE_SYSTEM_H_
#define AFFILNET_CORE_FAULTY_FILE_SYSTEM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/file_system.h"

namespace core {

// kLock: the directory lock, as the path "."; InUseCode() as its code
// stands for a lock held by another program. kFlush: a write that the file
// finished behind the caller's back and that failed, as File::Flush tells.
enum class FaultOp {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kTruncate,
  kRemove,
  kLock,
  kFlush
};

struct Fault {
  FaultOp op = FaultOp::kWrite;
  std::string path_contains;  // empty: any path
  int nth = 1;                // fail the nth matching call (1-based) ...
  int times = 1;              // ... and this many after it (-1: for ever)
  int os_code = 5;            // errno to return (EIO by default)
};

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& base) : base_(base) {}

  // Adds a fault rule; rules are checked in the order added.
  void Inject(const Fault& fault);
  void ClearFaults();
  // Makes every write that would take the bytes written through this file
  // system past `bytes` fail with ENOSPC, after writing what fits.
  void SetWriteLimit(std::uint64_t bytes);
  std::uint64_t bytes_written() const { return bytes_written_; }
  // A disk with `bytes` of room left, as a real full disk behaves: a write
  // that would make its file grow past the room writes what fits and fails
  // with ENOSPC; writes over bytes a file already holds always succeed, and
  // cutting a file gives its bytes back.
  void SetSpaceLimit(std::uint64_t bytes);
  std::uint64_t space_used() const { return space_used_; }

  int Open(const std::string& path, OpenMode mode,
           std::unique_ptr<File>* out) override;
  int Create(const std::string& path, std::unique_ptr<File>* out) override;
  // Faults are injected by name, and an anonymous file has none: it is the
  // base file system's, untouched.
  int CreateAnonymous(std::unique_ptr<File>* out) override {
    return base_.CreateAnonymous(out);
  }
  void KeepInMemory(const std::string& path) override {
    base_.KeepInMemory(path);
  }
  int Remove(const std::string& path) override;
  bool IsPlainFile(const std::string& path) override;
  int LockDirectory() override;

  // Returns the errno a call should fail with, or 0. Used by the files.
  int Check(FaultOp op, const std::string& path);
  // Accounts a write of `size` bytes; returns how many may be written.
  std::uint64_t AllowWrite(std::uint64_t size);
  // Accounts a file growing by `bytes`; returns how much of it fits.
  std::uint64_t AllowGrowth(std::uint64_t bytes);
  // Gives back the room of `bytes` cut off a file.
  void Release(std::uint64_t bytes);

 private:
  // The length of an existing plain file, else 0.
  std::uint64_t SizeOf(const std::string& path);
  struct Rule {
    Fault fault;
    int seen = 0;
  };
  FileSystem& base_;
  std::vector<Rule> rules_;
  std::uint64_t write_limit_ = UINT64_MAX;
  std::uint64_t bytes_written_ = 0;
  std::uint64_t space_limit_ = UINT64_MAX;
  std::uint64_t space_used_ = 0;
};

}  // namespace core

#endif  // AFFILNET_CORE_FAULTY_FILE_SYSTEM_H_
