// The write-back block cache against a plain byte model of the file.
#include "tablestore/block_cache.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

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
    // Mostly inside the file, sometimes appending at its end.
    std::size_t at =
        step % 10 == 0 ? model.size() : random() % (model.size() - length);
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
      std::string expected = model.substr(at, length);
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

}  // namespace
}  // namespace tablestore
