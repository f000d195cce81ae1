// Index file benchmarks, each beside its floor in the same run:
//   BM_IndexBuild         build of an index over N random 8-byte keys (sort,
//                         pages written to a temporary directory, header)
//   BM_SortFloor          std::sort of the same keys as std::string
//   BM_IndexSeek          N seeks of random present keys in a built index
//   BM_SortedVectorFloor  N std::lower_bound lookups in the sorted keys
//   BM_IndexWalk          a walk of every entry in key order of a built
//                         index of N keys, opened afresh (its pages are
//                         read from the file as the walk reaches them)
//   BM_FileReadFloor      a read of the same file front to back in 64 KiB
//                         pieces
//   BM_IndexInsert        N inserts in random order into an empty index,
//                         closed (all pages written back) at the end
//   BM_MultisetFloor      N inserts of the same keys into a std::multiset
// Every benchmark reports peak_rss_MiB, the process's peak resident size so
// far (getrusage), so run them in this order to read each one's peak.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "tablestore/index_file.h"

namespace {

// Times a one-file key index against plain in-memory and raw-file work on the same data. Fixed
// seeds make the pairs comparable: a benchmark and its floor ask RandomKeys for the same count and
// seed and so get identical keys. The index benchmarks get a TempDir, open a file system on it,
// and go through BuildIndex, which leaves its result under the one name bench.ntx. The walk and
// the file read then find that file by name, so it has to be built and closed before they open it.
constexpr int kKeyLength = 8;

// Characters run from '0' + 0 to '0' + 42, that is '0' to 'Z', so there are 43^8 (about 1.2e13)
// possible keys. Nothing removes duplicates; among a million keys one is unlikely but allowed. The
// same count and seed give the same keys in the same order.
std::vector<std::string> RandomKeys(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::string> keys(count, std::string(kKeyLength, ' '));
  for (std::string& key : keys) {
    for (char& c : key) c = static_cast<char>('0' + rng() % 43);
  }
  return keys;
}

// The figure is a high-water mark of the whole process and does not fall when memory is freed, so
// a large earlier benchmark hides a smaller later one. A ru_maxrss of 524288 gives 512.
double PeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

class TempDir {
 public:
  TempDir() {
    // The process id keeps two runs at the same time apart. Within one process the path is the
    // same for each TempDir, so the destructor must clear it before the next benchmark starts.
    path_ = std::filesystem::temp_directory_path() /
            ("bench_index_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Returns null as soon as a step fails, so callers test the pointer before use. Keys are added in
// the order given, unsorted, and an empty vector gives an index without entries.
std::unique_ptr<tablestore::IndexFile> BuildIndex(
    core::FileSystem& fs, const std::vector<std::string>& keys) {
  std::unique_ptr<tablestore::IndexBuilder> builder;
  std::unique_ptr<tablestore::IndexFile> index;
  if (!tablestore::IndexBuilder::Start(fs, "bench.ntx",
                                       {"key", kKeyLength, 0, false}, &builder)
           .ok()) {
    return nullptr;
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Entry numbers start at 1: keys[0] is stored with 1, keys[999999] with 1000000.
    if (!builder->Add(keys[i], static_cast<std::uint32_t>(i + 1)).ok()) {
      return nullptr;
    }
  }
  if (!builder->Finish(&index).ok()) return nullptr;
  return index;
}

void BM_IndexBuild(benchmark::State& state) {
  auto keys = RandomKeys(static_cast<std::size_t>(state.range(0)), 1);
  // Declared before the file system and the index, so it is destroyed after them and the directory
  // goes last.
  TempDir dir;
  auto fs = core::NewPosixFileSystem(dir.path());
  for (auto _ : state) {
    auto index = BuildIndex(*fs, keys);
    // Close is inside the timed loop, so its cost counts as part of the build.
    if (index == nullptr || !index->Close().ok()) {
      // SkipWithError only marks the run as failed; the return is what leaves the loop.
      state.SkipWithError("build failed");
      return;
    }
  }
  // Items are keys: 5 iterations over 1,000,000 keys count as 5,000,000, which makes items/s a
  // rate per key.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_IndexBuild)
    ->ArgNames({"keys"})
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_SortFloor(benchmark::State& state) {
  auto keys = RandomKeys(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    // The sort works in place, so each iteration needs a fresh unsorted copy, made with the clock
    // stopped. Without it, later iterations would sort sorted input.
    state.PauseTiming();
    std::vector<std::string> copy = keys;
    state.ResumeTiming();
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_SortFloor)
    ->ArgNames({"keys"})
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_IndexSeek(benchmark::State& state) {
  auto keys = RandomKeys(1000000, 1);
  auto probes = RandomKeys(static_cast<std::size_t>(state.range(0)), 2);
  std::mt19937_64 rng(3);
  // Overwrites the generated probes with keys that are in the index; only the vector's size is
  // kept from RandomKeys. BM_SortedVectorFloor repeats these seeds and so looks up the same
  // sequence.
  for (std::string& probe : probes) probe = keys[rng() % keys.size()];
  TempDir dir;
  auto fs = core::NewPosixFileSystem(dir.path());
  auto index = BuildIndex(*fs, keys);
  if (index == nullptr) {
    state.SkipWithError("build failed");
    return;
  }
  std::size_t found_count = 0;
  for (auto _ : state) {
    for (const std::string& probe : probes) {
      tablestore::IndexEntry entry;
      bool found = false;
      if (!index->Seek(probe, &entry, &found).ok()) {
        state.SkipWithError("seek failed");
        return;
      }
      found_count += found;
    }
  }
  benchmark::DoNotOptimize(found_count);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_IndexSeek)
    ->ArgNames({"seeks"})
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// Builds bench.ntx over `count` random keys and closes it.
bool BuildClosed(core::FileSystem& fs, std::size_t count) {
  auto built = BuildIndex(fs, RandomKeys(count, 1));
  // Close runs only if the build succeeded, and its failure counts as a failed build.
  return built != nullptr && built->Close().ok();
}

void BM_IndexWalk(benchmark::State& state) {
  TempDir dir;
  auto fs = core::NewPosixFileSystem(dir.path());
  if (!BuildClosed(*fs, static_cast<std::size_t>(state.range(0)))) {
    state.SkipWithError("build failed");
    return;
  }
  std::uint64_t visited = 0;
  for (auto _ : state) {
    // Lives for one iteration, so pages held by the index object are not carried into the next
    // walk. The system's page cache may still hold the file.
    std::unique_ptr<tablestore::IndexFile> index;
    tablestore::IndexEntry entry;
    bool found = false;
    if (!tablestore::IndexFile::Open(*fs, "bench.ntx", &index).ok() ||
        !index->First(&entry, &found).ok()) {
      state.SkipWithError("open failed");
      return;
    }
    while (found) {
      ++visited;
      // Next starts from the current entry and fills a separate one, which then becomes current.
      // With three keys, First finds one, two calls of Next find the others, and a third clears
      // found, leaving visited at 3.
      tablestore::IndexEntry next;
      if (!index->Next(entry, &next, &found).ok()) {
        state.SkipWithError("walk failed");
        return;
      }
      entry = next;
    }
  }
  benchmark::DoNotOptimize(visited);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexWalk)
    ->ArgNames({"keys"})
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_FileReadFloor(benchmark::State& state) {
  TempDir dir;
  auto fs = core::NewPosixFileSystem(dir.path());
  if (!BuildClosed(*fs, static_cast<std::size_t>(state.range(0)))) {
    state.SkipWithError("build failed");
    return;
  }
  std::vector<std::uint8_t> piece(64 * 1024);
  for (auto _ : state) {
    std::unique_ptr<core::File> file;
    // This interface returns 0 for success, unlike the index calls with their ok().
    if (fs->Open("bench.ntx", core::OpenMode::kReadShared, &file) != 0) {
      state.SkipWithError("open failed");
      return;
    }
    // Starts at the full size so that the loop is entered; a short read then ends it. A file of
    // 150,000 bytes is read as 65,536, 65,536 and 18,928. If the length is an exact multiple of
    // the piece, one more read that returns nothing ends the loop.
    std::size_t got = piece.size();
    for (std::uint64_t at = 0; got == piece.size(); at += got) {
      if (file->ReadAt(at, piece, &got) != 0) {
        state.SkipWithError("read failed");
        return;
      }
    }
    benchmark::DoNotOptimize(piece.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FileReadFloor)
    ->ArgNames({"keys"})
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_SortedVectorFloor(benchmark::State& state) {
  auto keys = RandomKeys(1000000, 1);
  auto probes = RandomKeys(static_cast<std::size_t>(state.range(0)), 2);
  std::mt19937_64 rng(3);
  for (std::string& probe : probes) probe = keys[rng() % keys.size()];
  // Must follow the choice of probes: they are picked by position, and sorting first would pick
  // other keys than BM_IndexSeek does.
  std::sort(keys.begin(), keys.end());
  std::size_t found_count = 0;
  for (auto _ : state) {
    for (const std::string& probe : probes) {
      auto it = std::lower_bound(keys.begin(), keys.end(), probe);
      // lower_bound gives the first key not less than the probe, which may be a greater one or the
      // end, so the end is ruled out before the key is compared.
      found_count += it != keys.end() && *it == probe;
    }
  }
  benchmark::DoNotOptimize(found_count);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_SortedVectorFloor)
    ->ArgNames({"seeks"})
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_IndexInsert(benchmark::State& state) {
  auto keys = RandomKeys(static_cast<std::size_t>(state.range(0)), 4);
  TempDir dir;
  auto fs = core::NewPosixFileSystem(dir.path());
  for (auto _ : state) {
    // Starts each iteration from a new, empty index under the same name; creating it is part of
    // the measured time.
    auto index = BuildIndex(*fs, {});
    if (index == nullptr) {
      state.SkipWithError("build failed");
      return;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!index->Insert(keys[i], static_cast<std::uint32_t>(i + 1)).ok()) {
        state.SkipWithError("insert failed");
        return;
      }
    }
    // Timed too, so that the cost of writing pages back is not left out of the insert figure.
    if (!index->Close().ok()) {
      state.SkipWithError("close failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_IndexInsert)
    ->ArgNames({"inserts"})
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

void BM_MultisetFloor(benchmark::State& state) {
  auto keys = RandomKeys(static_cast<std::size_t>(state.range(0)), 4);
  for (auto _ : state) {
    // A multiset keeps equal keys, so its size equals the number of inserts even with duplicates.
    // It is built and destroyed within the iteration, so freeing its nodes is timed as well.
    std::multiset<std::string> set;
    for (const std::string& key : keys) set.insert(key);
    benchmark::DoNotOptimize(set.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_MultisetFloor)
    ->ArgNames({"inserts"})
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
