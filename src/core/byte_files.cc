#include "core/byte_files.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/error_catalogue.h"

namespace core {
namespace {

// Sequential reads come from a read-ahead buffer and writes collect in a
// write buffer, so that reading a file 100 bytes at a time costs one system
// call per 64 KiB.
constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

}  // namespace

struct ByteFiles::Handle {
  std::string name;
  std::unique_ptr<File> file;
  std::uint64_t position = 0;
  // Bytes read ahead: file bytes [read_start, read_start + read_ahead.size()).
  std::uint64_t read_start = 0;
  std::vector<std::uint8_t> read_ahead;
  // Bytes written but not yet on disk, to go at write_start.
  std::uint64_t write_start = 0;
  std::vector<std::uint8_t> pending;
  // A write that failed where it could not be reported (before a read); the
  // next write or the close reports it.
  int deferred_error = 0;
  // The first read that failed in the operating system, for CheckReadWhole.
  int read_error = 0;
  // The file as opened: its size, and its version when the file system
  // keeps versions.
  std::uint64_t opened_size = 0;
  bool has_version = false;
  FileVersion opened;

  int Flush() {
    if (deferred_error != 0) {
      int error = deferred_error;
      deferred_error = 0;
      pending.clear();
      return error;
    }
    if (pending.empty()) return 0;
    int error = file->WriteAt(write_start, pending);
    pending.clear();
    return error;
  }
};

ByteFiles::ByteFiles(FileSystem& fs, ErrorReport& report)
    : fs_(fs), report_(report) {}

ByteFiles::~ByteFiles() {
  // Nothing can be reported any more; what fails to reach the disk here is
  // lost as it would be on a crash.
  for (auto& handle : handles_) {
    if (handle != nullptr) (void)handle->Flush();
  }
}

bool ByteFiles::Exists(const std::string& name) {
  return fs_.IsPlainFile(name);
}

int ByteFiles::Open(const std::string& name) {
  auto handle = std::make_unique<Handle>();
  if (fs_.Open(name, OpenMode::kReadShared, &handle->file) != 0) return -1;
  handle->name = name;
  if (handle->file->Size(&handle->opened_size) != 0) handle->opened_size = 0;
  handle->has_version = fs_.Version(name, &handle->opened) == 0;
  return Adopt(std::move(handle));
}

int ByteFiles::Create(const std::string& name) {
  auto handle = std::make_unique<Handle>();
  if (fs_.Create(name, &handle->file) != 0) return -1;
  handle->name = name;
  return Adopt(std::move(handle));
}

int ByteFiles::Adopt(std::unique_ptr<Handle> handle) {
  // Handles start at 1 and free slots are reused, so they stay small.
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i] == nullptr) {
      handles_[i] = std::move(handle);
      return static_cast<int>(i) + 1;
    }
  }
  handles_.push_back(std::move(handle));
  return static_cast<int>(handles_.size());
}

ByteFiles::Handle* ByteFiles::Find(int handle) {
  if (handle < 1 || static_cast<std::size_t>(handle) > handles_.size()) {
    return nullptr;
  }
  return handles_[handle - 1].get();
}

std::uint64_t ByteFiles::Size(int handle) {
  Handle* h = Find(handle);
  if (h == nullptr) return 0;
  std::uint64_t size = 0;
  if (h->file->Size(&size) != 0) size = 0;
  if (!h->pending.empty()) {
    size = std::max<std::uint64_t>(size, h->write_start + h->pending.size());
  }
  return size;
}

std::size_t ByteFiles::Read(int handle, std::span<std::uint8_t> out) {
  Handle* h = Find(handle);
  if (h == nullptr || out.empty()) return 0;
  if (!h->pending.empty()) {
    h->deferred_error = h->Flush();
    if (h->deferred_error != 0) return 0;
  }
  std::size_t done = 0;
  while (done < out.size()) {
    std::uint64_t end = h->read_start + h->read_ahead.size();
    if (h->position >= h->read_start && h->position < end) {
      std::size_t offset = h->position - h->read_start;
      std::size_t n =
          std::min(out.size() - done, h->read_ahead.size() - offset);
      std::memcpy(out.data() + done, h->read_ahead.data() + offset, n);
      done += n;
      h->position += n;
      continue;
    }
    h->read_ahead.resize(kBufferSize);
    std::size_t got = 0;
    int error = h->file->ReadAt(h->position, h->read_ahead, &got);
    if (error != 0 && h->read_error == 0) h->read_error = error;
    h->read_ahead.resize(error != 0 ? 0 : got);
    h->read_start = h->position;
    if (h->read_ahead.empty()) break;
  }
  return done;
}

Status ByteFiles::CheckReadWhole(int handle, std::uint64_t bytes_read) {
  Handle* h = Find(handle);
  if (h == nullptr) return Status();
  if (h->read_error != 0) {
    return Report(report_, errors::ByteFileRead(h->name, h->read_error));
  }
  std::uint64_t size = 0;
  bool changed = h->file->Size(&size) != 0 || size != bytes_read ||
                 h->opened_size != bytes_read;
  if (!changed && h->has_version) {
    FileVersion now;
    changed = fs_.Version(h->name, &now) != 0 ||
              now.device != h->opened.device || now.inode != h->opened.inode ||
              now.size != h->opened.size ||
              now.modified_ns != h->opened.modified_ns ||
              h->opened.size != bytes_read;
  }
  if (changed) return Report(report_, errors::ByteFileRead(h->name, 0));
  return Status();
}

Status ByteFiles::Write(int handle, std::string_view data) {
  Handle* h = Find(handle);
  if (h == nullptr) return Status();
  h->read_ahead.clear();
  if (data.empty()) {
    int error = h->Flush();
    if (error == 0) error = h->file->Truncate(h->position);
    if (error != 0)
      return Report(report_, errors::ByteFileWrite(h->name, error));
    return Status();
  }
  if (h->deferred_error != 0 ||
      (!h->pending.empty() &&
       h->write_start + h->pending.size() != h->position)) {
    if (int error = h->Flush()) {
      return Report(report_, errors::ByteFileWrite(h->name, error));
    }
  }
  if (h->pending.empty()) h->write_start = h->position;
  h->pending.insert(h->pending.end(), data.begin(), data.end());
  h->position += data.size();
  if (h->pending.size() >= kBufferSize) {
    if (int error = h->Flush()) {
      return Report(report_, errors::ByteFileWrite(h->name, error));
    }
  }
  return Status();
}

Status ByteFiles::Close(int handle) {
  Handle* h = Find(handle);
  if (h == nullptr) return Status();
  std::unique_ptr<Handle> closing = std::move(handles_[handle - 1]);
  int error = closing->Flush();
  if (error == 0) error = closing->file->Flush();
  if (error != 0) {
    return Report(report_, errors::ByteFileWrite(closing->name, error));
  }
  return Status();
}

int ByteFiles::Erase(const std::string& name) {
  return fs_.Remove(name) == 0 ? 0 : -1;
}

}  // namespace core
