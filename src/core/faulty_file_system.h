// A file system that passes every call to another one, except those chosen
// to fail: the Nth call of a kind, calls on paths that contain a given text,
// or writes that would take the total bytes written past a limit (a full
// disk). Used by tests and fuzzers to reach every failure path.
#ifndef AFFILNET_CORE_FAULTY_FILE_SYSTEM_H_
#define AFFILNET_CORE_FAULTY_FILE_SYSTEM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/file_system.h"

namespace core {

enum class FaultOp { kOpen, kCreate, kRead, kWrite, kTruncate, kRemove };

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

  int Open(const std::string& path, OpenMode mode,
           std::unique_ptr<File>* out) override;
  int Create(const std::string& path, std::unique_ptr<File>* out) override;
  int Remove(const std::string& path) override;
  bool IsPlainFile(const std::string& path) override;

  // Returns the errno a call should fail with, or 0. Used by the files.
  int Check(FaultOp op, const std::string& path);
  // Accounts a write of `size` bytes; returns how many may be written.
  std::uint64_t AllowWrite(std::uint64_t size);

 private:
  struct Rule {
    Fault fault;
    int seen = 0;
  };
  FileSystem& base_;
  std::vector<Rule> rules_;
  std::uint64_t write_limit_ = UINT64_MAX;
  std::uint64_t bytes_written_ = 0;
};

}  // namespace core

#endif  // AFFILNET_CORE_FAULTY_FILE_SYSTEM_H_
