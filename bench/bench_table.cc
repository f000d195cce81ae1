// Table store throughput on the real file system, each figure also given
// as a ratio to a floor measured in the same run:
//   BM_SequentialWriteFloor: 1,000,000 x 213 bytes written in 64 KiB pieces.
//   BM_AppendCommit: 1,000,000 records of 213 bytes appended, two fields
//     replaced in each, committed, table closed.
//   BM_ReplacePass: one replace of a field in every record of that table
//     while walking it with DBSKIP, table closed.
//   BM_ImportTaggedLines: 1,000,000 tagged lines with CR LF ends (about
//     50 bytes each) imported into a table of `data` C 210 and `fieldn`
//     C 3, with the two passes that split off the tag run inside the
//     import, table closed.
//   BM_WalkData/0 and /1: the record walker over those lines as the import
//     steps walk `data`, line by line and the tag of each looked at: /0
//     from the table, /1 from the compact copy that the tagged-lines step
//     makes of it; x_table is /1's time over /0's in the same run.
//   BM_ReadRuns/1 and /2: a file of 1,000,000 x 213 bytes, dropped from the
//     page cache first, read in 64 KiB pieces: /1 front to back; /2 as two
//     runs side by side, ten pieces of the second for each of the first's,
//     as a walk of seeks that looks one record past each key reads a table
//     ordered otherwise; x_one_run is /2's time over /1's, and
//     x_one_run_cpu the same for the processor time of the reading thread
//     (the disk's pace varies, the reader's own share of the work less).
// The counter peak_rss_mib is the process's peak resident memory so far.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_files.h"
#include "core/error_report.h"
#include "core/file_system.h"
#include "stage/context.h"
#include "tablestore/workspace.h"
#include "text/line_output.h"
#include "text/text.h"
#include "wos/record_walker.h"
#include "wos/steps.h"

namespace {

constexpr std::int64_t kRecords = 1000000;
constexpr std::size_t kRecordLength = 213;  // flag + data C 209 + fieldn C 3

const std::string& Dir() {
  static const std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() /
                     ("bench_table_" + std::to_string(::getpid())))
                        .string();
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

double& FloorSeconds() {
  static double seconds = 0;
  return seconds;
}

double PeakRssMib() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Report(benchmark::State& state, double seconds_per_iteration) {
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(state.iterations() * kRecords *
                          static_cast<std::int64_t>(kRecordLength));
  if (FloorSeconds() > 0) {
    state.counters["x_floor"] = seconds_per_iteration / FloorSeconds();
  }
  state.counters["peak_rss_mib"] = PeakRssMib();
}

void BM_SequentialWriteFloor(benchmark::State& state) {
  std::unique_ptr<core::FileSystem> fs = core::NewPosixFileSystem(Dir());
  std::vector<std::uint8_t> record(kRecordLength, 'r');
  std::vector<std::uint8_t> buffer;
  buffer.reserve(64 * 1024 + kRecordLength);
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<core::File> file;
    if (fs->Create("floor.bin", &file) != 0) state.SkipWithError("create");
    std::uint64_t offset = 0;
    for (std::int64_t i = 0; i < kRecords; ++i) {
      buffer.insert(buffer.end(), record.begin(), record.end());
      if (buffer.size() >= 64 * 1024) {
        if (file->WriteAt(offset, buffer) != 0) state.SkipWithError("write");
        offset += buffer.size();
        buffer.clear();
      }
    }
    if (file->WriteAt(offset, buffer) != 0) state.SkipWithError("write");
    buffer.clear();
    file.reset();
    total +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
  }
  FloorSeconds() = total / static_cast<double>(state.iterations());
  Report(state, FloorSeconds());
}
BENCHMARK(BM_SequentialWriteFloor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_AppendCommit(benchmark::State& state) {
  std::unique_ptr<core::FileSystem> fs = core::NewPosixFileSystem(Dir());
  core::QuitReport report;
  std::string data(209, 'd');
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    tablestore::Workspace db(*fs, report);
    if (!db.Create("bench", {{"data", "C", 209, 0}, {"fieldn", "C", 3, 0}})
             .ok()) {
      state.SkipWithError("create");
    }
    tablestore::Field d, f;
    if (!db.FieldOf("data", &d).ok() || !db.FieldOf("fieldn", &f).ok()) {
      state.SkipWithError("fields");
    }
    for (std::int64_t i = 0; i < kRecords; ++i) {
      data[0] = static_cast<char>('a' + i % 26);
      if (!db.Append().ok() || !db.Replace(d, data).ok() ||
          !db.Replace(f, "AU ").ok()) {
        state.SkipWithError("append");
        break;
      }
    }
    if (!db.CloseAll().ok()) state.SkipWithError("close");
    total +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
  }
  Report(state, total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AppendCommit)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReplacePass(benchmark::State& state) {
  std::unique_ptr<core::FileSystem> fs = core::NewPosixFileSystem(Dir());
  core::QuitReport report;
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    tablestore::Workspace db(*fs, report);
    if (!db.Use("bench").ok() || db.RecCount() != kRecords) {
      state.SkipWithError("open (run BM_AppendCommit first)");
      break;
    }
    tablestore::Field f;
    if (!db.FieldOf("fieldn", &f).ok()) state.SkipWithError("field");
    for (; !db.Eof();) {
      if (!db.Replace(f, "C1 ").ok() || !db.Skip().ok()) {
        state.SkipWithError("replace");
        break;
      }
    }
    if (!db.CloseAll().ok()) state.SkipWithError("close");
    total +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
  }
  Report(state, total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReplacePass)->Unit(benchmark::kMillisecond)->Iterations(3);

// The text file of BM_ImportTaggedLines, written once: tag lines and
// continuation lines of varied length, as a normalised export has them.
const std::string& TaggedLinesFile(core::FileSystem& fs) {
  static const std::string name = [&fs] {
    const char* tags[] = {"PT J", "AU ", "   ", "TI ", "C1 ", "CR ", "ER"};
    std::unique_ptr<core::File> file;
    bool ok = fs.Create("data2.txt", &file) == 0;
    std::string text;
    std::string line;
    std::uint64_t offset = 0;
    auto put = [&]() {
      ok = ok &&
           file->WriteAt(
               offset,
               std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                         text.size())) == 0;
      offset += text.size();
      text.clear();
    };
    for (std::int64_t i = 0; i < kRecords; ++i) {
      line = tags[i % 7];
      std::size_t length = 10 + static_cast<std::size_t>((i * 37) % 100);
      if (line.size() > 2) {
        while (line.size() < length) {
          line += static_cast<char>('a' + (line.size() * 7 + i) % 26);
          if (line.size() % 9 == 0) line += ' ';
        }
      }
      text += line;
      text += "\r\n";
      if (text.size() >= 1024 * 1024) put();
    }
    put();
    if (!ok) std::fprintf(stderr, "cannot write data2.txt\n");
    return std::string("data2.txt");
  }();
  return name;
}

void BM_ImportTaggedLines(benchmark::State& state) {
  std::unique_ptr<core::FileSystem> fs = core::NewPosixFileSystem(Dir());
  core::QuitReport report;
  const std::string& file = TaggedLinesFile(*fs);
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    tablestore::Workspace db(*fs, report);
    tablestore::Field data, fieldn;
    if (!db.Create("lines", {{"data", "C", 210, 0}, {"fieldn", "C", 3, 0}})
             .ok() ||
        !db.FieldOf("data", &data).ok() ||
        !db.FieldOf("fieldn", &fieldn).ok()) {
      state.SkipWithError("create");
      break;
    }
    const tablestore::RecordPass passes[] = {
        {[&]() {
           return db.Replace(fieldn, text::Substr(db.Text(data), 1, 3));
         },
         nullptr},
        {[&]() { return db.Replace(data, text::Substr(db.Text(data), 4)); },
         nullptr},
    };
    if (!db.ImportText(file, passes).ok() || db.RecCount() != kRecords ||
        !db.CloseAll().ok()) {
      state.SkipWithError("import");
      break;
    }
    total +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
  }
  Report(state, total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ImportTaggedLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The import's `data` and its copy, made once by the tagged-lines step from
// the lines of BM_ImportTaggedLines.
struct WalkSetup {
  std::unique_ptr<core::FileSystem> fs = core::NewPosixFileSystem(Dir());
  core::QuitReport report;
  tablestore::Workspace db{*fs, report};
  text::LineOutput out{*fs, report, nullptr};
  core::ByteFiles files{*fs, report};
  stage::Context ctx{*fs, report, db, out, files};
  bool ok = false;

  WalkSetup() {
    TaggedLinesFile(*fs);
    ok = db.Create("data", {{"data", "C", 210, 0}, {"fieldn", "C", 3, 0}})
             .ok() &&
         db.CloseAll().ok() && wos::LoadTaggedLines(ctx).ok() &&
         wos::FindDataCopy(ctx) != nullptr;
  }
};

double& TableWalkSeconds() {
  static double seconds = 0;
  return seconds;
}

void BM_WalkData(benchmark::State& state) {
  static WalkSetup setup;
  if (!setup.ok) {
    state.SkipWithError("import");
    return;
  }
  const bool from_copy = state.range(0) == 1;
  // Without the copy handed on, the walker reads the table.
  auto& unnamed = setup.ctx.unnamed;
  stage::Context::UnnamedFile put_aside;
  if (!from_copy) {
    put_aside = std::move(unnamed[std::string(wos::kDataCopyKey)]);
    wos::DropDataCopy(setup.ctx);
  }
  double total = 0;
  std::int64_t starts = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    wos::RecordWalker lines(setup.ctx, wos::RecordWalker::Core::kNone);
    if (!lines.Open().ok() || !lines.Start().ok()) {
      state.SkipWithError("open");
      break;
    }
    while (!lines.AtEnd()) {
      starts += lines.AtRecordStart();
      if (!lines.Next().ok()) {
        state.SkipWithError("walk");
        break;
      }
    }
    if (!setup.db.CloseAll().ok()) state.SkipWithError("close");
    total +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
  }
  if (!from_copy) {
    unnamed[std::string(wos::kDataCopyKey)] = std::move(put_aside);
  }
  benchmark::DoNotOptimize(starts);
  const double seconds = total / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kRecords);
  if (!from_copy) TableWalkSeconds() = seconds;
  if (from_copy && TableWalkSeconds() > 0) {
    state.counters["x_table"] = seconds / TableWalkSeconds();
  }
  state.counters["peak_rss_mib"] = PeakRssMib();
}
BENCHMARK(BM_WalkData)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) +
         1e-9 * static_cast<double>(now.tv_nsec);
}

// The wall and the reading thread's processor seconds of BM_ReadRuns/1.
double one_run_seconds = 0;
double one_run_cpu_seconds = 0;

void BM_ReadRuns(benchmark::State& state) {
  std::unique_ptr<core::FileSystem> fs = core::NewPosixFileSystem(Dir());
  constexpr std::size_t kPiece = 64 * 1024;
  constexpr std::uint64_t kSize = kRecords * kRecordLength / kPiece * kPiece;
  {
    std::unique_ptr<core::File> file;
    std::vector<std::uint8_t> piece(kPiece, 'r');
    if (fs->Create("runs.bin", &file) != 0) state.SkipWithError("create");
    for (std::uint64_t at = 0; at < kSize; at += kPiece) {
      if (file->WriteAt(at, piece) != 0) state.SkipWithError("write");
    }
  }
  const bool two_runs = state.range(0) == 2;
  // The first run reads the first eleventh, the second the rest.
  const std::uint64_t split = kSize / kPiece / 11 * kPiece;
  std::vector<std::uint8_t> piece(kPiece);
  double total = 0;
  double cpu = 0;
  for (auto _ : state) {
    const int fd = ::open((Dir() + "/runs.bin").c_str(), O_RDONLY);
    if (fd < 0 || ::fdatasync(fd) != 0 ||
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
      state.SkipWithError("drop");
    }
    if (fd >= 0) ::close(fd);
    auto start = std::chrono::steady_clock::now();
    const double cpu_start = ThreadCpuSeconds();
    std::unique_ptr<core::File> file;
    if (fs->Open("runs.bin", core::OpenMode::kReadShared, &file) != 0) {
      state.SkipWithError("open");
      break;
    }
    std::size_t got = 0;
    auto read = [&](std::uint64_t* at) {
      if (file->ReadAt(*at, piece, &got) != 0) state.SkipWithError("read");
      *at += kPiece;
    };
    std::uint64_t first = 0;
    std::uint64_t second = two_runs ? split : 0;
    while (second < kSize) {
      for (int i = 0; i < 10 && second < kSize; ++i) read(&second);
      if (two_runs && first < split) read(&first);
    }
    file.reset();
    cpu += ThreadCpuSeconds() - cpu_start;
    total +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
  }
  benchmark::DoNotOptimize(piece.data());
  if (!two_runs) {
    one_run_seconds = total;
    one_run_cpu_seconds = cpu;
  } else if (one_run_seconds > 0 && one_run_cpu_seconds > 0) {
    state.counters["x_one_run"] = total / one_run_seconds;
    state.counters["x_one_run_cpu"] = cpu / one_run_cpu_seconds;
  }
  state.counters["peak_rss_mib"] = PeakRssMib();
}
BENCHMARK(BM_ReadRuns)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Dir());
  return 0;
}
