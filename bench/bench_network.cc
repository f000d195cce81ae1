// BM_NetworkStage: the whole network stage (vocabulary, edges, both network
// files) on a generated address table in the in-memory file system; items
// are pair visits, so a flat items/s across sizes means linear work.
// BM_PairCountFloor: the same pairs counted in a hash map in memory, the
// floor for any edge accumulation.
//
// Addresses are generated from a fixed seed: records of 1 to 12 addresses
// (as in real exports) drawn from 5,000 institutions with a skewed choice,
// plus one record of 650 addresses (the largest real export has one).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/byte_files.h"
#include "core/error_report.h"
#include "core/file_system.h"
#include "network/pipeline.h"
#include "stage/context.h"
#include "tablestore/workspace.h"
#include "text/line_output.h"

namespace {

constexpr int kInstitutions = 5000;
constexpr int kLargeRecord = 650;

// Per record, the institution numbers of its addresses.
std::vector<std::vector<int>> MakeRecords(int records) {
  std::mt19937 random(7);
  std::vector<std::vector<int>> made;
  for (int r = 0; r < records; ++r) {
    const int n = r == records / 2 ? kLargeRecord : 1 + random() % 12;
    std::vector<int> addresses;
    for (int i = 0; i < n; ++i) {
      // The product of two uniforms favours low numbers: a few large
      // institutions, many small ones.
      const std::uint64_t a = random() % kInstitutions;
      const std::uint64_t b = random() % kInstitutions;
      addresses.push_back(static_cast<int>(a * b / kInstitutions));
    }
    made.push_back(std::move(addresses));
  }
  return made;
}

std::int64_t PairVisits(const std::vector<std::vector<int>>& records) {
  std::int64_t pairs = 0;
  for (const auto& r : records) {
    pairs += static_cast<std::int64_t>(r.size()) * (r.size() - 1) / 2;
  }
  return pairs;
}

bool WriteAddressTable(tablestore::Workspace& db,
                       const std::vector<std::vector<int>>& records) {
  if (!db.Create("cs", {{"nr", "c", 8, 0},
                        {"csnr", "n", 6, 0},
                        {"cs", "c", 254, 0},
                        {"country", "c", 80, 0}})
           .ok()) {
    return false;
  }
  tablestore::Field nr, csnr, cs;
  if (!db.FieldOf("nr", &nr).ok() || !db.FieldOf("csnr", &csnr).ok() ||
      !db.FieldOf("cs", &cs).ok()) {
    return false;
  }
  for (std::size_t r = 0; r < records.size(); ++r) {
    const std::string key = std::string("n").append(std::to_string(r + 1));
    for (std::size_t i = 0; i < records[r].size(); ++i) {
      std::string address = "Univ ";
      address += std::to_string(records[r][i]);
      address += ", Dept X, City, Country";
      if (!db.Append().ok() || !db.Replace(nr, key).ok() ||
          !db.Replace(csnr, static_cast<double>(i + 1)).ok() ||
          !db.Replace(cs, address).ok()) {
        return false;
      }
    }
  }
  return db.CloseAll().ok();
}

void BM_NetworkStage(benchmark::State& state) {
  const auto records = MakeRecords(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<core::FileSystem> fs = core::NewMemoryFileSystem();
    core::QuitReport report;
    tablestore::Workspace db(*fs, report);
    text::LineOutput out(*fs, report, nullptr);
    core::ByteFiles files(*fs, report);
    stage::Context ctx{*fs, report, db, out, files};
    if (!WriteAddressTable(db, records)) {
      state.SkipWithError("address table");
      return;
    }
    state.ResumeTiming();
    if (!network::RunNetwork(ctx).ok() || !db.CloseAll().ok()) {
      state.SkipWithError("network stage");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * PairVisits(records));
}
BENCHMARK(BM_NetworkStage)
    ->ArgNames({"records"})
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond);

void BM_PairCountFloor(benchmark::State& state) {
  const auto records = MakeRecords(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unordered_map<std::uint64_t, std::pair<int, double>> edges;
    for (const auto& r : records) {
      const double share = 2.0 / (static_cast<double>(r.size()) * r.size());
      for (std::size_t i = 0; i < r.size(); ++i) {
        for (std::size_t j = i + 1; j < r.size(); ++j) {
          const auto [a, b] = std::minmax(r[i], r[j]);
          auto& edge = edges[static_cast<std::uint64_t>(a) << 32 |
                             static_cast<std::uint32_t>(b)];
          ++edge.first;
          edge.second += share;
        }
      }
    }
    benchmark::DoNotOptimize(edges.size());
  }
  state.SetItemsProcessed(state.iterations() * PairVisits(records));
}
BENCHMARK(BM_PairCountFloor)
    ->ArgNames({"records"})
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
