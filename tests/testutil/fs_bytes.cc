/*
 * Reads and rewrites whole files through the FileSystem calls, where a result of 0 means success.
 * SetByte and TruncateTo load the file with ReadAll, change the copy and hand it to WriteAll,
 * which creates the file again. A read that fails gives an empty string.
 */
#include "testutil/fs_bytes.h"

#include <memory>

namespace testutil {

std::string ReadAll(core::FileSystem& fs, const std::string& path) {
  std::unique_ptr<core::File> file;
  if (fs.Open(path, core::OpenMode::kReadShared, &file) != 0) return "";
  std::uint64_t size = 0;
  if (file->Size(&size) != 0) return "";
  std::string bytes(size, '\0');
  std::size_t got = 0;
  if (file->ReadAt(0,
                   std::span(reinterpret_cast<std::uint8_t*>(bytes.data()),
                             bytes.size()),
                   &got) != 0) {
    return "";
  }
  // Keeps just the bytes delivered, should ReadAt return fewer than Size announced.
  bytes.resize(got);
  return bytes;
}

void WriteAll(core::FileSystem& fs, const std::string& path,
              const std::string& bytes) {
  std::unique_ptr<core::File> file;
  if (fs.Create(path, &file) != 0) return;
  (void)file->WriteAt(
      0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                   bytes.size()));
}

bool Exists(core::FileSystem& fs, const std::string& path) {
  std::unique_ptr<core::File> file;
  return fs.Open(path, core::OpenMode::kReadShared, &file) == 0;
}

void SetByte(core::FileSystem& fs, const std::string& path,
             std::uint64_t offset, std::uint8_t value) {
  std::string bytes = ReadAll(fs, path);
  // An offset at or past the end changes no byte.
  if (offset < bytes.size()) bytes[offset] = static_cast<char>(value);
  WriteAll(fs, path, bytes);
}

void TruncateTo(core::FileSystem& fs, const std::string& path,
                std::uint64_t size) {
  std::string bytes = ReadAll(fs, path);
  // Only ever shortens: asking for 10 bytes of a 4-byte file leaves 4.
  if (size < bytes.size()) bytes.resize(size);
  WriteAll(fs, path, bytes);
}

}  // namespace testutil
