/*
 * Tests a page-based index file against answers worked out by hand and against a sorted in-memory
 * model. Build feeds keys to the builder with record numbers counted from 1, so an expected list
 * of records can be read off the positions of the keys. The randomized tests apply the same
 * insertions and removals to the index and to the model, then compare walks and seeks between the
 * two. ExpectSound reads the file itself through the checker, so the index is closed before it is
 * called.
 */
#include "tablestore/index_file.h"

#include <gtest/gtest.h>

#include <random>

#include "core/file_system.h"
#include "tablestore/index_check.h"
#include "tablestore/index_internal.h"
#include "testutil/index_model.h"

namespace tablestore {
namespace {

using testing_index::Key;
using testing_index::ModelIndex;
using testing_index::Records;
using testing_index::Walk;

// EXPECT is used because the fatal ASSERT macros of gtest need a function returning void. A
// failure here marks the test as failed without ending it, and the pointer returned is whatever
// Finish left, hence the null checks after some of the calls.
std::unique_ptr<IndexFile> Build(core::FileSystem& fs, const std::string& path,
                                 const IndexHeaderInfo& info,
                                 const std::vector<std::string>& keys,
                                 const IndexBuildOptions& options = {}) {
  std::unique_ptr<IndexBuilder> builder;
  EXPECT_TRUE(StartIndexBuild(fs, path, info, options, &builder).ok());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The key at position i becomes record i + 1: in {b, a, b, c, a} the c at position 3 is record
    // 4.
    EXPECT_TRUE(builder->Add(keys[i], static_cast<std::uint32_t>(i + 1)).ok());
  }
  std::unique_ptr<IndexFile> index;
  EXPECT_TRUE(builder->Finish(&index).ok());
  return index;
}

void ExpectSound(core::FileSystem& fs, const std::string& path,
                 const std::vector<IndexEntry>& expected) {
  IndexCheckOptions options;
  // Order alone would not show a removal that drops entries without borrowing or merging; asking
  // for half-full pages does.
  options.require_half_full = true;
  options.collect_entries = true;
  IndexCheckResult result;
  Status status = CheckIndex(fs, path, options, &result);
  // The check can fail without listing a problem, so the first one is read only when the list has
  // one.
  EXPECT_TRUE(status.ok()) << (result.problems.empty() ? std::string("?")
                                                       : result.problems[0]);
  EXPECT_EQ(result.entries, expected);
}

TEST(IndexFile, CountryExampleVisitsInKeyThenRecordOrder) {
  auto fs = core::NewMemoryFileSystem();
  std::vector<std::string> keys;
  // Sorted by key and then record, these five give a2, a5, b1, b3, c4. The unique index keeps the
  // lowest record of each key, which leaves a2, b1, c4.
  for (const char* c : {"b", "a", "b", "c", "a"}) keys.push_back(Key(c, 80));
  for (bool unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique" : "all");
    auto index = Build(*fs, "cs.ntx", {"country", 80, 0, unique}, keys);
    ASSERT_NE(index, nullptr);
    const std::vector<std::uint32_t> expected =
        unique ? std::vector<std::uint32_t>{2, 1, 4}
               : std::vector<std::uint32_t>{2, 5, 1, 3, 4};
    EXPECT_EQ(Records(Walk(*index)), expected);
    ASSERT_TRUE(index->Close().ok());
    // The first handle is given up before the reopening, so the values checked below come from the
    // file and not from the builder's memory.
    index.reset();
    // Reopened, the header gives back what the build was told.
    ASSERT_TRUE(IndexFile::Open(*fs, "cs.ntx", &index).ok());
    EXPECT_EQ(index->info().expression, "country");
    EXPECT_EQ(index->info().key_length, 80);
    EXPECT_EQ(index->info().unique, unique);
    EXPECT_EQ(Walk(*index).size(), unique ? 3u : 5u);
  }
}

TEST(IndexFile, SeekFindsFirstKeyBeginningWithPrefix) {
  auto fs = core::NewMemoryFileSystem();
  const std::vector<std::string> texts = {"USA", "UKRAINE", "GERMANY",
                                          "UK",  "UKRAINE", "AUSTRIA"};
  std::vector<std::string> keys;
  for (const std::string& t : texts) keys.push_back(Key(t, 12));
  auto with_uk = Build(*fs, "a.ntx", {"country", 12, 0, false}, keys);
  // Records after the erased key move down by one: the second UKRAINE becomes 4 and AUSTRIA 5,
  // while the first UKRAINE stays 2. The index with UK is already built and keeps the old numbers.
  keys.erase(keys.begin() + 3);  // without "UK"
  auto without_uk = Build(*fs, "b.ntx", {"country", 12, 0, false}, keys);
  struct Case {
    const char* name;
    IndexFile* index;
    std::string prefix;
    bool found;
    std::uint32_t record;
  };
  // A seek succeeds only if the first key not below the prefix also begins with it. "B" falls
  // between AUSTRIA and GERMANY, and "UKX" between UKRAINE and USA, so both miss although a
  // greater key exists. A prefix longer than 12 bytes is compared by its first 12.
  const Case cases[] = {
      {"blank sorts before letters", with_uk.get(), "UK", true, 4},
      {"exact with blanks", with_uk.get(), Key("UK", 12), true, 4},
      {"longer key begins with it", without_uk.get(), "UK", true, 2},
      {"first of equal keys", without_uk.get(), "UKR", true, 2},
      {"empty prefix is the first entry", with_uk.get(), "", true, 6},
      {"prefix longer than the key is cut", with_uk.get(),
       Key("UKRAINE", 12) + "X", true, 2},
      {"no key begins with it", with_uk.get(), "UKX", false, 0},
      {"beyond the last key", with_uk.get(), "ZZZ", false, 0},
      {"between keys", with_uk.get(), "B", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexEntry entry;
    // Starting from the opposite of the expected answer makes a Seek that leaves the flag
    // untouched fail.
    bool found = !c.found;
    ASSERT_TRUE(c.index->Seek(c.prefix, &entry, &found).ok());
    EXPECT_EQ(found, c.found);
    if (found) {
      EXPECT_EQ(entry.record, c.record);
    }
  }
}

TEST(IndexFile, NextFromEntryWithoutPlaceGoesToGreaterKey) {
  auto fs = core::NewMemoryFileSystem();
  std::vector<std::string> keys;
  for (const char* c : {"b", "a", "b", "c", "a"}) keys.push_back(Key(c, 4));
  auto index = Build(*fs, "u.ntx", {"x", 4, 0, true}, keys);
  // Record 3 ('b') has no entry in the unique index.
  IndexEntry next;
  bool found = false;
  // The unique index holds a2, b1, c4. An entry (b, 3) would sit between b1 and c4, so Next must
  // return record 4 and not go back to b1.
  ASSERT_TRUE(index->Next({Key("b", 4), 3}, &next, &found).ok());
  ASSERT_TRUE(found);
  EXPECT_EQ(next.record, 4u);
  // From the last entry the call still succeeds; the end is reported through the flag alone.
  ASSERT_TRUE(index->Next({Key("c", 4), 4}, &next, &found).ok());
  EXPECT_FALSE(found);
}

// Many inserts and removals with many equal keys, on small pages (so that
// splits, borrows and merges happen all the time) and a tiny page cache
// (so that pages are evicted and read back), checked against a model.
struct MaintenanceCase {
  // The name becomes part of the test name, where gtest accepts only letters, digits and
  // underscores.
  const char* name;
  // Decides how many keys a page holds, and with that how deep the tree grows and how often pages
  // split or merge.
  int key_length;
  bool unique;
  int alphabet;  // distinct letters per key position
};

void PrintTo(const MaintenanceCase& c, std::ostream* os) { *os << c.name; }

class IndexMaintenance : public ::testing::TestWithParam<MaintenanceCase> {};

TEST_P(IndexMaintenance, MatchesSortedModel) {
  const MaintenanceCase& c = GetParam();
  auto fs = core::NewMemoryFileSystem();
  // A fixed seed makes failures repeatable: the output of mt19937 is laid down by the C++
  // standard. The values are reduced with % because the standard distributions may differ between
  // libraries.
  std::mt19937 rng(20261214);
  IndexBuildOptions options;
  options.open.cache_pages = 16;
  ModelIndex model(c.unique);
  std::vector<std::string> initial;
  auto random_key = [&] {
    std::string key(static_cast<std::size_t>(c.key_length), ' ');
    // At most three letters vary and the rest stays blank, so an alphabet of 6 gives 216 different
    // keys. The 300 initial keys must therefore contain duplicates in all four cases.
    int letters = std::min(c.key_length, 3);
    for (int i = 0; i < letters; ++i) {
      key[static_cast<std::size_t>(i)] =
          static_cast<char>('A' + rng() % static_cast<unsigned>(c.alphabet));
    }
    return key;
  };
  for (int i = 0; i < 300; ++i) initial.push_back(random_key());
  for (std::size_t i = 0; i < initial.size(); ++i) {
    model.Insert(initial[i], static_cast<std::uint32_t>(i + 1));
  }
  auto index =
      Build(*fs, "m.ntx", {"k", c.key_length, 0, c.unique}, initial, options);
  ASSERT_NE(index, nullptr);
  std::uint32_t next_record = 301;
  for (int round = 0; round < 6; ++round) {
    for (int step = 0; step < 700; ++step) {
      // Out of ten draws, 0 to 4 insert, 5 to 8 remove an existing entry and 9 removes an absent
      // one. Insertions slightly outnumber removals, and an empty model forces an insertion
      // because there is no victim to pick.
      unsigned what = rng() % 10;
      if (what < 5 || model.entries().empty()) {
        // New record, or an old record number under a new key.
        std::uint32_t record =
            what == 0 ? static_cast<std::uint32_t>(1 + rng() % next_record)
                      : next_record++;
        std::string key = random_key();
        ASSERT_TRUE(index->Insert(key, record).ok());
        model.Insert(key, record);
      } else if (what < 9) {
        // Held by value, so the key and record stay usable while both sides remove the entry.
        const IndexEntry victim =
            model.entries()[rng() % model.entries().size()];
        ASSERT_TRUE(index->Remove(victim.key, victim.record).ok());
        model.Remove(victim.key, victim.record);
      } else {
        // Absent entries are left alone.
        ASSERT_TRUE(index->Remove(random_key(), next_record + 5).ok());
      }
      if (step % 50 == 0) {
        // The prefix has 0 to 2 letters, which covers the empty prefix and leaves room for misses.
        std::string prefix = random_key().substr(0, rng() % 3);
        IndexEntry entry;
        bool found;
        ASSERT_TRUE(index->Seek(prefix, &entry, &found).ok());
        const IndexEntry* expected = model.Seek(prefix);
        ASSERT_EQ(found, expected != nullptr) << prefix;
        if (found) {
          EXPECT_EQ(entry, *expected);
        }
      }
    }
    // The walk compares the live index, cached pages included; the check after Close compares what
    // reached the file. Reopening with the same small cache makes the next round start from stored
    // pages.
    ASSERT_EQ(Walk(*index), model.entries());
    ASSERT_TRUE(index->Close().ok());
    index.reset();
    ExpectSound(*fs, "m.ntx", model.entries());
    ASSERT_TRUE(OpenIndex(*fs, "m.ntx", options.open, &index).ok());
  }
  // Drain completely: the root ends as an empty leaf, all else free.
  for (const IndexEntry& e : std::vector<IndexEntry>(model.entries())) {
    ASSERT_TRUE(index->Remove(e.key, e.record).ok());
  }
  ASSERT_TRUE(index->Close().ok());
  IndexCheckResult result;
  ASSERT_TRUE(CheckIndex(*fs, "m.ntx", {}, &result).ok());
  EXPECT_EQ(result.entry_count, 0u);
  // The pages emptied on the way must have left the tree, so the root is the one page still in it.
  EXPECT_EQ(result.tree_pages, 1u);
}

// The key lengths run from pages that hold two keys, where nearly all changes restructure the
// tree, to pages that hold 62.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexMaintenance,
    ::testing::Values(MaintenanceCase{"deep_m2", 200, false, 3},
                      MaintenanceCase{"m10", 80, false, 4},
                      MaintenanceCase{"m62_unique", 6, true, 5},
                      MaintenanceCase{"m2_unique", 256, true, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// A walk that changes the index as it goes still follows the model: Next
// finds its place again after every change.
TEST(IndexFile, NextAfterChangesFindsPlaceAgain) {
  auto fs = core::NewMemoryFileSystem();
  std::mt19937 rng(7);
  std::vector<std::string> keys;
  ModelIndex model(false);
  for (int i = 0; i < 500; ++i) {
    keys.push_back(Key(std::string(1, static_cast<char>('a' + rng() % 6)), 20));
    model.Insert(keys.back(), static_cast<std::uint32_t>(i + 1));
  }
  auto index = Build(*fs, "w.ntx", {"k", 20, 0, false}, keys);
  IndexEntry current;
  bool found;
  ASSERT_TRUE(index->First(&current, &found).ok());
  // New records start above the 500 built ones, so a moved entry cannot collide with an existing
  // pair of key and record.
  std::uint32_t record = 1000;
  int visited = 0;
  while (found) {
    ++visited;
    // Each visit moves some other entry elsewhere.
    const IndexEntry victim = model.entries()[rng() % model.entries().size()];
    // The current entry is never the victim, so it keeps its place in the model and model.Next has
    // a defined answer.
    if (!(victim == current)) {
      ASSERT_TRUE(index->Remove(victim.key, victim.record).ok());
      model.Remove(victim.key, victim.record);
      std::string key =
          Key(std::string(1, static_cast<char>('a' + rng() % 6)), 20);
      ASSERT_TRUE(index->Insert(key, record).ok());
      // The number is advanced after both sides have used it, which keeps index and model on the
      // same record.
      model.Insert(key, record++);
    }
    const IndexEntry* expected = model.Next(current);
    IndexEntry next;
    ASSERT_TRUE(index->Next(current, &next, &found).ok());
    ASSERT_EQ(found, expected != nullptr);
    if (found) {
      ASSERT_EQ(next, *expected);
    }
    current = next;
  }
  // Entries may move ahead of the walk or behind it, so the number of visits is not fixed. The
  // lower bound guards against a walk that ends early and would otherwise pass.
  EXPECT_GT(visited, 100);
}

}  // namespace
}  // namespace tablestore
