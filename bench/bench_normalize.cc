// BM_CopyFloor: data.txt copied to another file with one buffered read/write
// loop (64 KiB blocks), the floor for any one-pass rewrite of the file.
// BM_NormalizeInput: data.txt to data2.txt by the import's normalisation
// (100-byte blocks through the buffered byte files); its "x_floor" counter
// is its time per byte over the floor's, measured in the same run.
//
// The input is generated once from a fixed seed: tagged lines with LF ends,
// a long line now and then (AB, CR), 200 MB unless AFFILNET_BENCH_MB says
// otherwise.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/byte_files.h"
#include "core/error_report.h"
#include "core/file_system.h"
#include "tablestore/workspace.h"
#include "text/line_output.h"
#include "wos/steps.h"

namespace {

struct Input {
  std::string dir;
  std::uint64_t size = 0;
};

// The static is filled on the first call and shared by both benchmarks and main. The benchmarks
// call this before their loops, so generating the file is not timed.
const Input& TheInput() {
  static Input input = [] {
    Input made;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "affilnet-bench-XXXXXX")
            .string();
    // mkdtemp writes the final name over the X's in place, hence the mutable string.
    made.dir = ::mkdtemp(pattern.data());
    const char* mb = std::getenv("AFFILNET_BENCH_MB");
    // The shift applies to whichever value is chosen: 200 becomes 209,715,200 bytes. Text that is
    // not a number parses as 0 and gives an empty file.
    std::uint64_t target =
        (mb != nullptr ? std::strtoull(mb, nullptr, 10) : 200) << 20;
    std::mt19937 random(42);
    const char* tags[] = {"AU ", "AF ", "TI ", "SO ", "C1 ", "CR ", "   "};
    std::string block;
    FILE* out = std::fopen((made.dir + "/data.txt").c_str(), "wb");
    // Whole blocks of at least 1 MiB are written, so the file can end past the target; made.size
    // holds the real length used for the per-byte figures.
    while (made.size < target) {
      block.clear();
      while (block.size() < (1 << 20)) {
        std::uint32_t r = random();
        // One draw decides both tag and length. For r = 107, 107 % 50 is 7, so the tag is tags[2],
        // "TI ", with 20 + 27 = 47 letters, 51 bytes with the LF. Only AB lines get 1500 letters.
        block += r % 50 == 0 ? "AB " : tags[r % 7];
        std::size_t length = r % 50 == 0 ? 1500 : 20 + r % 80;
        for (std::size_t i = 0; i < length; ++i) {
          block += static_cast<char>('a' + (random() % 26));
        }
        block += '\n';
      }
      std::fwrite(block.data(), 1, block.size(), out);
      made.size += block.size();
    }
    std::fclose(out);
    return made;
  }();
  return input;
}

// Set by BM_CopyFloor and read by BM_NormalizeInput, so the floor has to be registered first. Zero
// means that no floor was measured, for example when a filter left it out.
double g_floor_seconds_per_byte = 0;

void BM_CopyFloor(benchmark::State& state) {
  const Input& input = TheInput();
  std::vector<char> buffer(64 * 1024);
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    int in = ::open((input.dir + "/data.txt").c_str(), O_RDONLY);
    int out = ::open((input.dir + "/copy.txt").c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (;;) {
      ssize_t n = ::read(in, buffer.data(), buffer.size());
      if (n <= 0) break;
      if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) break;
    }
    ::close(in);
    ::close(out);
    seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
  }
  std::filesystem::remove(input.dir + "/copy.txt");
  state.SetBytesProcessed(state.iterations() * input.size);
  // Four copies of 209,715,200 bytes in 0.4 s give about 4.8e-10 seconds per byte.
  g_floor_seconds_per_byte =
      seconds / static_cast<double>(state.iterations() * input.size);
}
// Wall time is used because waiting for the disk does not show up in CPU time.
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NormalizeInput(benchmark::State& state) {
  const Input& input = TheInput();
  std::unique_ptr<core::FileSystem> fs = core::NewPosixFileSystem(input.dir);
  core::QuitReport report;
  tablestore::Workspace db(*fs, report);
  text::LineOutput out(*fs, report, nullptr);
  core::ByteFiles files(*fs, report);
  stage::Context ctx{*fs, report, db, out, files};
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!wos::NormalizeInput(ctx).ok()) {
      state.SkipWithError("normalisation failed");
      break;
    }
    seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
  }
  state.SetBytesProcessed(state.iterations() * input.size);
  // Without a floor the counter is left out rather than divided by zero. At equal input size, 1.0
  // s per pass against 0.1 s per copy gives 10.
  if (g_floor_seconds_per_byte > 0 && state.iterations() > 0) {
    state.counters["x_floor"] =
        seconds / static_cast<double>(state.iterations() * input.size) /
        g_floor_seconds_per_byte;
  }
  std::filesystem::remove(input.dir + "/data2.txt");
}
BENCHMARK(BM_NormalizeInput)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the generated directory can be removed after the
// last benchmark. Rejected arguments return before TheInput is ever called, so nothing has been
// created then.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  // If no benchmark ran, this call itself generates the input before it is deleted. The error_code
  // overload keeps a failed removal from throwing, and the exit status stays 0.
  if (!TheInput().dir.empty())
    std::filesystem::remove_all(TheInput().dir, ignored);
  return 0;
}
