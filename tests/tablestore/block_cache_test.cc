// The write-back block cache against a plain byte model of the file.
#include "tablestore/block_cache.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/faulty_file_system.h"
#include "testutil/fs_bytes.h"

namespace tablestore {
namespace {

TEST(BlockCache, RandomWritesReadsAndCutsMatchAModel) {
  std::unique_ptr<core::FileSystem> fs = core::NewMemoryFileSystem();
  testutil::WriteAll(*fs, "f", std::string(100000, 'o'));  // existing bytes
  std::unique_ptr<core::File> file;
  ASSERT_EQ(fs->Open("f", core::OpenMode::kReadWriteExclusive, &file), 0);
  std::string model(100000, 'o');
  BlockCache cache(*file, "f", model.size(), /*max_blocks=*/3);
  std::mt19937 random(7);
  for (int step = 0; step < 4000; ++step) {
    std::size_t length = random() % 300 + 1;
    // Mostly inside the file, sometimes appending at its end or a little
    // past it, which leaves a gap that reads and is written as zeros (in a
    // block whose buffer held other bytes before).
    std::size_t at = step % 20 == 0   ? model.size() + random() % 200
                     : step % 10 == 0 ? model.size()
                                      : random() % (model.size() - length);
    if (step % 3 == 0) {
      std::string bytes(length, static_cast<char>('a' + step % 26));
      ASSERT_TRUE(
          cache
              .Write(at, std::span(reinterpret_cast<const std::uint8_t*>(
                                       bytes.data()),
                                   bytes.size()))
              .ok());
      if (model.size() < at + length) model.resize(at + length);
      model.replace(at, length, bytes);
    } else {
      std::string bytes(length, '\0');
      ASSERT_TRUE(
          cache
              .Read(at, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()),
                                  bytes.size()))
              .ok());
      std::string expected =
          at < model.size() ? model.substr(at, length) : std::string();
      expected.resize(length, '\0');  // past the end reads as zeros
      ASSERT_EQ(bytes, expected) << "step " << step;
    }
    if (step == 2000) {
      ASSERT_TRUE(cache.Truncate(60000).ok());
      model.resize(60000);
      ASSERT_EQ(testutil::ReadAll(*fs, "f"), model);
    }
  }
  EXPECT_EQ(cache.size(), model.size());
  ASSERT_TRUE(cache.Flush().ok());
  EXPECT_EQ(testutil::ReadAll(*fs, "f"), model);
}

// Block buffers are reused without being cleared first: what was cut off,
// and a block past the end of the file, must still read as zeros.
TEST(BlockCache, BytesCutOffOrNeverWrittenReadAsZerosFromReusedBuffers) {
  std::unique_ptr<core::FileSystem> fs = core::NewMemoryFileSystem();
  std::unique_ptr<core::File> file;
  ASSERT_EQ(fs->Create("f", &file), 0);
  BlockCache cache(*file, "f", 0, /*max_blocks=*/1);
  const std::vector<std::uint8_t> ones(BlockCache::kBlockSize, 0xFF);
  ASSERT_TRUE(cache.Write(0, ones).ok());
  ASSERT_TRUE(cache.Truncate(100).ok());  // block 0 stays cached
  auto read = [&](std::uint64_t at) {
    std::vector<std::uint8_t> out(10, 0x55);
    EXPECT_TRUE(cache.Read(at, out).ok());
    return out;
  };
  const std::vector<std::uint8_t> zeros(10, 0);
  EXPECT_EQ(read(100), zeros);  // cut off in the cached block
  // Block 3 takes block 0's buffer, full of 0xFF past byte 100.
  EXPECT_EQ(read(3 * BlockCache::kBlockSize + 7), zeros);
  EXPECT_EQ(read(0)[0], 0xFF);
  EXPECT_EQ(testutil::ReadAll(*fs, "f"), std::string(100, '\xFF'));
}

TEST(BlockCache, FailedWriteBackIsAWriteErrorAndKeepsTheBlockDirty) {
  std::unique_ptr<core::FileSystem> base = core::NewMemoryFileSystem();
  core::FaultyFileSystem fs(*base);
  std::unique_ptr<core::File> file;
  ASSERT_EQ(fs.Create("f", &file), 0);
  BlockCache cache(*file, "f", 0, 2);
  std::string bytes(10, 'x');
  ASSERT_TRUE(cache
                  .Write(0, std::span(reinterpret_cast<const std::uint8_t*>(
                                          bytes.data()),
                                      bytes.size()))
                  .ok());
  fs.Inject({core::FaultOp::kWrite, "", 1, 1, 28});
  Status s = cache.Flush();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "Error DBFNTX/1011  Write error: f");
  EXPECT_EQ(s.error().os_code, 28);
  EXPECT_TRUE(cache.failed());
  ASSERT_TRUE(cache.Flush().ok());  // the fault is gone: the block goes out
  EXPECT_EQ(testutil::ReadAll(*base, "f"), bytes);
}

// Passes the calls on, noting every write: where, how long, and how long
// the file was just before it.
class RecordingFile final : public core::File {
 public:
  struct Write {
    std::uint64_t offset, length, size_before;
  };
  explicit RecordingFile(core::File& file) : file_(file) {}
  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out,
             std::size_t* bytes_read) override {
    return file_.ReadAt(offset, out, bytes_read);
  }
  int WriteAt(std::uint64_t offset,
              std::span<const std::uint8_t> data) override {
    std::uint64_t size = 0;
    EXPECT_EQ(file_.Size(&size), 0);
    writes.push_back({offset, data.size(), size});
    return file_.WriteAt(offset, data);
  }
  int Truncate(std::uint64_t size) override { return file_.Truncate(size); }
  int Size(std::uint64_t* size) override { return file_.Size(size); }

  std::vector<Write> writes;

 private:
  core::File& file_;
};

// Appending a window of records and then changing each of them (as the
// passes of a window do) while the cache holds the window: every byte
// reaches the file once, and no write lands past the end of the file.
TEST(BlockCache, WindowChangedWhileCachedIsWrittenOnceWithoutHoles) {
  std::unique_ptr<core::FileSystem> fs = core::NewMemoryFileSystem();
  std::unique_ptr<core::File> inner;
  ASSERT_EQ(fs->Create("f", &inner), 0);
  RecordingFile file(*inner);
  constexpr std::size_t kRecord = 214;
  constexpr std::size_t kWindow = BlockCache::kBlockSize / kRecord;  // 1 block
  constexpr std::size_t kRecords = 40 * kWindow + 17;
  BlockCache cache(file, "f", 0, /*max_blocks=*/4);
  std::string model;
  auto put = [&](std::size_t record, char c) {
    std::string bytes(kRecord, c);
    ASSERT_TRUE(cache
                    .Write(record * kRecord,
                           std::span(reinterpret_cast<const std::uint8_t*>(
                                         bytes.data()),
                                     bytes.size()))
                    .ok());
    if (model.size() < (record + 1) * kRecord) {
      model.resize((record + 1) * kRecord);
    }
    model.replace(record * kRecord, kRecord, bytes);
  };
  for (std::size_t first = 0; first < kRecords; first += kWindow) {
    std::size_t last = std::min(kRecords, first + kWindow);
    for (std::size_t r = first; r < last; ++r) put(r, 'a');
    for (char pass : {'b', 'c'}) {
      for (std::size_t r = first; r < last; ++r) put(r, pass);
    }
  }
  ASSERT_TRUE(cache.Flush().ok());
  EXPECT_EQ(testutil::ReadAll(*fs, "f"), model);
  std::uint64_t written = 0;
  for (const RecordingFile::Write& w : file.writes) {
    written += w.length;
    EXPECT_LE(w.offset, w.size_before) << "a hole below offset " << w.offset;
  }
  EXPECT_EQ(written, model.size());
}

}  // namespace
}  // namespace tablestore
