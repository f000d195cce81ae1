/*
 * Keeps files as byte vectors in a map from path to shared contents. Opening or creating a path
 * gives a handle that shares the contents with the map, so a write through one handle is seen at
 * once by the others and by Version. Removing a path only drops the map's share: handles still
 * open go on reading and writing the bytes, which are freed with the last of them. Nothing here
 * locks, so callers on several threads must take turns.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "core/file_system.h"

namespace core {
namespace {

// A file's bytes, with the count of its writes and cuts for its version.
struct Bytes {
  std::vector<std::uint8_t> data;
  // Tells a file removed and made again under the same path from the old one, even when size and
  // write count agree. Nameless files keep 0, as Version finds files by path only.
  std::uint64_t id = 0;  // no two files of a file system share one
  std::uint64_t writes = 0;
};

class MemoryFile final : public File {
 public:
  explicit MemoryFile(std::shared_ptr<Bytes> bytes, bool writable)
      : bytes_(std::move(bytes)), writable_(writable) {}

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out,
             std::size_t* bytes_read) override {
    *bytes_read = 0;
    const std::vector<std::uint8_t>& data = bytes_->data;
    // Must come before the subtraction below, which would wrap around for an offset past the end.
    // With 10 bytes held, a read of 8 at offset 6 gets 4.
    if (offset >= data.size()) return 0;
    std::size_t n = std::min<std::uint64_t>(out.size(), data.size() - offset);
    std::memcpy(out.data(), data.data() + offset, n);
    *bytes_read = n;
    return 0;
  }

  int WriteAt(std::uint64_t offset,
              std::span<const std::uint8_t> data) override {
    if (!writable_) return EBADF;
    // An empty write neither extends the file nor changes its version, even past the end.
    if (data.empty()) return 0;
    ++bytes_->writes;
    std::vector<std::uint8_t>& held = bytes_->data;
    // Growing fills any gap with zeros: 2 bytes written at offset 5 of a 3-byte file make it 7
    // long, with bytes 3 and 4 zero.
    if (held.size() < offset + data.size()) held.resize(offset + data.size());
    std::memcpy(held.data() + offset, data.data(), data.size());
    return 0;
  }

  int Truncate(std::uint64_t size) override {
    if (!writable_) return EBADF;
    ++bytes_->writes;
    bytes_->data.resize(size);
    return 0;
  }

  int Size(std::uint64_t* size) override {
    *size = bytes_->data.size();
    return 0;
  }

 private:
  std::shared_ptr<Bytes> bytes_;
  bool writable_;
};

class MemoryFileSystem final : public FileSystem {
 public:
  int Open(const std::string& path, OpenMode mode,
           std::unique_ptr<File>* out) override {
    auto it = files_.find(path);
    if (it == files_.end()) return ENOENT;
    *out = std::make_unique<MemoryFile>(it->second,
                                        mode == OpenMode::kReadWriteExclusive);
    return 0;
  }

  int Create(const std::string& path, std::unique_ptr<File>* out) override {
    auto& bytes = files_[path];
    // An existing file keeps its contents object and id, so handles already open see it cut to
    // nothing; the write count runs on, which makes its version a new one.
    if (bytes == nullptr) {
      bytes = std::make_shared<Bytes>();
      bytes->id = ++files_made_;
    }
    bytes->data.clear();
    ++bytes->writes;
    *out = std::make_unique<MemoryFile>(bytes, true);
    return 0;
  }

  int CreateAnonymous(std::unique_ptr<File>* out) override {
    *out = std::make_unique<MemoryFile>(std::make_shared<Bytes>(), true);
    return 0;
  }

  int Remove(const std::string& path) override {
    return files_.erase(path) == 1 ? 0 : ENOENT;
  }

  bool IsPlainFile(const std::string& path) override {
    return files_.count(path) == 1;
  }

  int Version(const std::string& path, FileVersion* out) override {
    auto it = files_.find(path);
    if (it == files_.end()) return ENOENT;
    const Bytes& bytes = *it->second;
    *out = FileVersion{};
    out->inode = bytes.id;
    out->size = bytes.data.size();
    out->writes = bytes.writes;
    return 0;
  }

  // No other program reaches a directory in memory: the lock is always
  // free. The fault-injecting file system makes it held or unavailable.
  int LockDirectory() override { return 0; }

 private:
  std::map<std::string, std::shared_ptr<Bytes>> files_;
  std::uint64_t files_made_ = 0;
};

}  // namespace

std::unique_ptr<FileSystem> NewMemoryFileSystem() {
  return std::make_unique<MemoryFileSystem>();
}

}  // namespace core
