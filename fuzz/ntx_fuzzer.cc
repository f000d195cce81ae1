// Opens an index file made of arbitrary bytes on the in-memory file system,
// walks it, seeks keys taken from the input, inserts and removes a few
// entries, closes it and runs the integrity checker. Every outcome must be a
// clean Status; the checker is run for its own robustness, since a damaged
// file may open and still fail the check.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/file_system.h"
#include "tablestore/index_check.h"
#include "tablestore/index_file.h"
#include "tablestore/index_internal.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;
constexpr int kMaxSteps = 4096;

// Key-length bytes cut from the input at `at`, blank-padded.
std::string KeyFrom(const std::uint8_t* data, std::size_t size, std::size_t at,
                    int key_length) {
  std::string key(static_cast<std::size_t>(key_length), ' ');
  for (std::size_t i = 0; i < key.size() && at + i < size; ++i) {
    key[i] = static_cast<char>(data[at + i]);
  }
  return key;
}

void Exercise(tablestore::IndexFile& index, const std::uint8_t* data,
              std::size_t size) {
  int key_length = index.info().key_length;
  tablestore::IndexEntry entry;
  bool found = false;
  if (!index.First(&entry, &found).ok()) return;
  for (int steps = 0; found && steps < kMaxSteps; ++steps) {
    tablestore::IndexEntry next;
    if (!index.Next(entry, &next, &found).ok()) return;
    entry = next;
  }
  for (std::size_t at = 0; at < 4; ++at) {
    std::string key = KeyFrom(data, size, size / 2 + at * 7, key_length);
    std::size_t prefix = data[at] % (key.size() + 1);
    if (!index.Seek(key.substr(0, prefix), &entry, &found).ok()) return;
    auto record = static_cast<std::uint32_t>(at + 1);
    if (!index.Insert(key, record).ok()) return;
    if (found && !index.Remove(entry.key, entry.record).ok()) return;
  }
  (void)index.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > kMaxInput) return 0;
  auto fs = core::NewMemoryFileSystem();
  {
    std::unique_ptr<core::File> file;
    if (fs->Create("f.ntx", &file) != 0) return 0;
    if (file->WriteAt(0, {data, size}) != 0) return 0;
  }
  tablestore::IndexOpenOptions options;
  options.cache_pages = 16;  // small, so eviction and reloading are reached
  std::unique_ptr<tablestore::IndexFile> index;
  if (tablestore::OpenIndex(*fs, "f.ntx", options, &index).ok()) {
    Exercise(*index, data, size);
  }
  index.reset();
  tablestore::IndexCheckResult result;
  (void)tablestore::CheckIndex(*fs, "f.ntx", {}, &result);
  return 0;
}
