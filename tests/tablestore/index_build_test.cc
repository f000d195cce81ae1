#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/file_system.h"
#include "tablestore/index_check.h"
#include "tablestore/index_file.h"
#include "tablestore/index_internal.h"
#include "testutil/index_model.h"
#include "testutil/temp_dir.h"

namespace tablestore {
namespace {

// Prefix and number, e.g. "n42".
std::string Label(const char* prefix, std::uint64_t n) {
  std::string label = prefix;
  label += std::to_string(n);
  return label;
}

using testing_index::Key;
using testing_index::Walk;

// Builds an index over `keys` (record n has keys[n - 1]); the builder is
// kept in *builder_out when asked for.
Status BuildIndex(core::FileSystem& fs, const std::string& path,
                  const IndexHeaderInfo& info,
                  const std::vector<std::string>& keys,
                  const IndexBuildOptions& options,
                  std::unique_ptr<IndexFile>* out,
                  std::unique_ptr<IndexBuilder>* builder_out = nullptr) {
  std::unique_ptr<IndexBuilder> builder;
  RETURN_IF_ERROR(StartIndexBuild(fs, path, info, options, &builder));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    RETURN_IF_ERROR(builder->Add(keys[i], static_cast<std::uint32_t>(i + 1)));
  }
  RETURN_IF_ERROR(builder->Finish(out));
  if (builder_out != nullptr) *builder_out = std::move(builder);
  return Status();
}

// What a build must hold: a stable sort of (key, record), and in a unique
// index the first of each key.
std::vector<IndexEntry> Expected(const std::vector<std::string>& keys,
                                 bool unique) {
  std::vector<IndexEntry> entries;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    entries.push_back({keys[i], static_cast<std::uint32_t>(i + 1)});
  }
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; });
  if (unique) {
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const IndexEntry& a, const IndexEntry& b) {
                                return a.key == b.key;
                              }),
                  entries.end());
  }
  return entries;
}

std::string FileBytes(core::FileSystem& fs, const std::string& path) {
  std::unique_ptr<core::File> file;
  EXPECT_EQ(fs.Open(path, core::OpenMode::kReadShared, &file), 0);
  std::uint64_t size = 0;
  EXPECT_EQ(file->Size(&size), 0);
  std::string bytes(size, '\0');
  std::size_t read = 0;
  EXPECT_EQ(
      file->ReadAt(0, {reinterpret_cast<std::uint8_t*>(bytes.data()), size},
                   &read),
      0);
  return bytes;
}

// Entry counts around the points where the planned tree gains a level or a
// page, for a deep tree (M = 2) and a wide one (M = 10).
TEST(IndexBuild, EveryCountGivesBalancedHalfFullTree) {
  auto fs = core::NewMemoryFileSystem();
  std::mt19937 rng(3);
  for (int key_length : {256, 80}) {
    int m = key_length == 256 ? 2 : 10;
    std::vector<std::uint64_t> counts;
    for (std::uint64_t capacity = static_cast<std::uint64_t>(m);
         capacity < 5000;
         capacity = capacity * static_cast<std::uint64_t>(m + 1) +
                    static_cast<std::uint64_t>(m)) {
      for (std::uint64_t n : {capacity - 1, capacity, capacity + 1,
                              capacity + 2, 2 * capacity + 1}) {
        counts.push_back(n);
      }
    }
    counts.push_back(0);
    counts.push_back(1);
    for (std::uint64_t n : counts) {
      SCOPED_TRACE(::testing::Message() << "L=" << key_length << " n=" << n);
      std::vector<std::string> keys;
      for (std::uint64_t i = 0; i < n; ++i) {
        keys.push_back(Key(std::to_string(rng() % 50), key_length));
      }
      std::unique_ptr<IndexFile> index;
      ASSERT_TRUE(BuildIndex(*fs, "n.ntx", {"k", key_length, 0, false}, keys,
                             {}, &index)
                      .ok());
      ASSERT_EQ(Walk(*index), Expected(keys, false));
      ASSERT_TRUE(index->Close().ok());
      IndexCheckOptions options;
      options.require_half_full = true;
      IndexCheckResult result;
      Status status = CheckIndex(*fs, "n.ntx", options, &result);
      ASSERT_TRUE(status.ok()) << result.problems.front();
      EXPECT_EQ(result.entry_count, n);
      EXPECT_EQ(result.free_pages, 0u);
    }
  }
}

void ExpectExternalSortMatches(core::FileSystem& file_system) {
  core::FileSystem* fs = &file_system;
  std::mt19937 rng(11);
  std::vector<std::string> keys;
  // Runs keep keys without their trailing blanks: keys of blanks only,
  // with blanks inside and without any trailing blank come back whole.
  for (int i = 0; i < 20000; ++i) {
    std::string key(10, ' ');
    std::size_t letters = i % 5 == 0 ? 10 : 3;
    for (std::size_t j = 0; j < letters; ++j) {
      key[j] = " abcdefg"[rng() % 8];
    }
    keys.push_back(key);
  }
  for (bool unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique" : "all");
    IndexBuildOptions small;
    // 216 entries in the first run, then 108 in each (sorted on a thread
    // while the next is filled), some 180 runs merged in several passes.
    small.sort_memory_bytes = 8192;
    small.sort_merge_width = 5;
    std::unique_ptr<IndexFile> index;
    std::unique_ptr<IndexBuilder> builder;  // kept: Finish removes the runs
    ASSERT_TRUE(BuildIndex(*fs, "big.ntx", {"k", 10, 0, unique}, keys, small,
                           &index, &builder)
                    .ok());
    for (int run = 0; run < 400; ++run) {
      std::string name = "big.ntx.run";
      name += std::to_string(run);
      EXPECT_FALSE(fs->IsPlainFile(name)) << name;
    }
    EXPECT_EQ(Walk(*index), Expected(keys, unique));
    ASSERT_TRUE(index->Close().ok());
    index.reset();
    ASSERT_TRUE(
        BuildIndex(*fs, "ref.ntx", {"k", 10, 0, unique}, keys, {}, &index)
            .ok());
    ASSERT_TRUE(index->Close().ok());
    EXPECT_EQ(FileBytes(*fs, "big.ntx"), FileBytes(*fs, "ref.ntx"));
  }
}

// Large inputs spill sorted runs and merge them; the file must come out
// the same as when everything is sorted in memory, and the runs go away.
// On the real file system too, where the runs are locked while written.
TEST(IndexBuild, ExternalSortGivesSameFileAsInMemory) {
  auto memory = core::NewMemoryFileSystem();
  ExpectExternalSortMatches(*memory);
  testutil::ScopedTempDir dir;
  auto posix = core::NewPosixFileSystem(dir.path());
  ExpectExternalSortMatches(*posix);
}

// Large builds sort the halves of their batches on two threads and merge
// them: in memory, and at the first spill, with the halves after it taking
// turns. Equal keys, many of them across the halves, keep record order;
// keys differ past their 16th byte too.
TEST(IndexBuild, BuildsSortedOnTwoThreadsKeepEqualKeysInOrder) {
  std::mt19937 rng(5);
  std::vector<std::string> keys;
  for (int i = 0; i < 200000; ++i) {
    std::string key = "same prefix for all " + std::to_string(rng() % 3000);
    keys.push_back(Key(key, 30));
  }
  const std::size_t entry = 30 + 4 + 24;  // key, record, sort item
  IndexBuildOptions in_memory;            // the default budget holds all
  IndexBuildOptions spilling;  // a first batch of 150000, then 75000 each
  spilling.sort_memory_bytes = 150000 * entry;
  for (bool unique : {false, true}) {
    for (const IndexBuildOptions& options : {in_memory, spilling}) {
      SCOPED_TRACE(::testing::Message()
                   << unique << " " << options.sort_memory_bytes);
      auto fs = core::NewMemoryFileSystem();
      std::unique_ptr<IndexFile> index;
      ASSERT_TRUE(
          BuildIndex(*fs, "t.ntx", {"k", 30, 0, unique}, keys, options, &index)
              .ok());
      EXPECT_EQ(Walk(*index), Expected(keys, unique));
    }
  }
}

TEST(IndexBuild, KeyShapeTheHeaderCannotHoldIsRefused) {
  auto fs = core::NewMemoryFileSystem();
  const IndexHeaderInfo kCases[] = {{"k", 0, 0, false},
                                    {"k", 257, 0, false},
                                    {"k", 3, 3, false},
                                    {"k", 3, -1, false}};
  for (const IndexHeaderInfo& info : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << info.key_length << "," << info.key_decimals);
    std::unique_ptr<IndexBuilder> builder;
    Status status = IndexBuilder::Start(*fs, "bad.ntx", info, &builder);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().Message(), "Error DBFNTX/1026  Data width error");
    EXPECT_FALSE(fs->IsPlainFile("bad.ntx"));
  }
}

// Pages given back by removals are taken again by later inserts, so the
// file does not grow while the entry count stays below its old size.
TEST(IndexBuild, FreedPagesAreReused) {
  auto fs = core::NewMemoryFileSystem();
  std::vector<std::string> keys;
  for (int i = 0; i < 3000; ++i) keys.push_back(Key(std::to_string(i), 20));
  std::unique_ptr<IndexFile> index;
  ASSERT_TRUE(
      BuildIndex(*fs, "f.ntx", {"k", 20, 0, false}, keys, {}, &index).ok());
  for (int i = 0; i < 2800; ++i) {
    ASSERT_TRUE(index
                    ->Remove(keys[static_cast<std::size_t>(i)],
                             static_cast<std::uint32_t>(i + 1))
                    .ok());
  }
  ASSERT_TRUE(index->Close().ok());
  index.reset();
  IndexCheckResult before;
  ASSERT_TRUE(CheckIndex(*fs, "f.ntx", {}, &before).ok());
  ASSERT_GT(before.free_pages, 50u);
  std::size_t size = FileBytes(*fs, "f.ntx").size();

  ASSERT_TRUE(IndexFile::Open(*fs, "f.ntx", &index).ok());
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(index
                    ->Insert(Key(Label("x", i), 20),
                             static_cast<std::uint32_t>(5000 + i))
                    .ok());
  }
  ASSERT_TRUE(index->Close().ok());
  IndexCheckResult after;
  ASSERT_TRUE(CheckIndex(*fs, "f.ntx", {}, &after).ok());
  EXPECT_EQ(after.entry_count, 1200u);
  EXPECT_LT(after.free_pages, before.free_pages);
  EXPECT_EQ(FileBytes(*fs, "f.ntx").size(), size);
}

}  // namespace
}  // namespace tablestore
