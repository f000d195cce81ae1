// The input normalisation on arbitrary bytes, in memory: data.txt to
// data2.txt must never crash and must always give CR LF line ends and
// lines of at most 202 bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/byte_files.h"
#include "core/error_report.h"
#include "core/file_system.h"
#include "tablestore/workspace.h"
#include "text/line_output.h"
#include "wos/steps.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;
constexpr std::size_t kMaxLine = 202;

std::string ReadAll(core::FileSystem& fs, const std::string& name) {
  std::unique_ptr<core::File> file;
  if (fs.Open(name, core::OpenMode::kReadShared, &file) != 0) std::abort();
  std::uint64_t size = 0;
  if (file->Size(&size) != 0) std::abort();
  std::string bytes(size, '\0');
  std::size_t got = 0;
  if (file->ReadAt(0,
                   std::span<std::uint8_t>(
                       reinterpret_cast<std::uint8_t*>(bytes.data()), size),
                   &got) != 0) {
    std::abort();
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > kMaxInput) return 0;
  std::unique_ptr<core::FileSystem> fs = core::NewMemoryFileSystem();
  {
    std::unique_ptr<core::File> input;
    if (fs->Create("data.txt", &input) != 0) std::abort();
    if (input->WriteAt(0, std::span<const std::uint8_t>(data, size)) != 0) {
      std::abort();
    }
  }
  core::QuitReport report;
  {
    tablestore::Workspace db(*fs, report);
    text::LineOutput out(*fs, report, nullptr);
    core::ByteFiles files(*fs, report);
    stage::Context ctx{*fs, report, db, out, files};
    if (!wos::NormalizeInput(ctx).ok()) std::abort();
  }
  std::string out = ReadAll(*fs, "data2.txt");
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\n') continue;
    if (i == 0 || out[i - 1] != '\r') std::abort();
    if (i - 1 - line_start > kMaxLine) std::abort();
    line_start = i + 1;
  }
  if (out.size() - line_start > kMaxLine) std::abort();
  // Every block of the input gives at least its marker or a line end.
  if (out.size() < size / 100) std::abort();
  return 0;
}
