// Opens an index file made of arbitrary bytes on the in-memory file system,
// walks it, runs a script of inserts, removals, seeks and steps drawn from
// the input, closes it and runs the integrity checker. Every outcome must be a
// clean Status; the checker is run for its own robustness, since a damaged
// file may open and still fail the check.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "tablestore/index_check.h"
#include "tablestore/index_file.h"
#include "tablestore/index_internal.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;
constexpr int kMaxSteps = 4096;
constexpr std::size_t kMaxOps = 200;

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
  // Walk, keeping some entries to remove later, so that removals find
  // their entries and reach borrowing and merging.
  std::vector<tablestore::IndexEntry> seen;
  tablestore::IndexEntry entry;
  bool found = false;
  if (!index.First(&entry, &found).ok()) return;
  for (int steps = 0; found && steps < kMaxSteps; ++steps) {
    if (steps % 3 == 0 && seen.size() < kMaxOps) seen.push_back(entry);
    tablestore::IndexEntry next;
    if (!index.Next(entry, &next, &found).ok()) return;
    entry = next;
  }
  // A script of changes and searches drawn from the input bytes.
  std::size_t ops = std::min<std::size_t>(kMaxOps, size / 64 + 4);
  for (std::size_t i = 0; i < ops; ++i) {
    std::uint8_t pick = size == 0 ? 0 : data[(i * 131) % size];
    std::string key = KeyFrom(data, size, (i * 977) % (size + 1), key_length);
    auto record = static_cast<std::uint32_t>(i + 1);
    tablestore::Status status;
    switch (pick % 4) {
      case 0:
        status = index.Insert(key, record);
        break;
      case 1:
        if (!seen.empty()) {
          const tablestore::IndexEntry& victim = seen[pick % seen.size()];
          status = index.Remove(victim.key, victim.record);
        }
        break;
      case 2:
        status =
            index.Seek(key.substr(0, pick % (key.size() + 1)), &entry, &found);
        if (status.ok() && found) {
          tablestore::IndexEntry next;
          status = index.Next(entry, &next, &found);
        }
        break;
      default:
        status = index.Remove(key, record);
        break;
    }
    if (!status.ok()) return;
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
