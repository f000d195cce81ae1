/*
 * Checks file access by small integer handles, with buffered writes and errors passed to a report.
 * Most tests run on a file system in memory behind one that fails chosen calls; the last uses real
 * files, since it changes them from outside while they are read. A handle comes from Create or
 * Open, is used by Read, Write and Size, and ends with Close, where a buffered write may first
 * fail. The scripted report keeps each question asked, so a test can tell a silent failure from a
 * reported one.
 */
#include "core/byte_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/faulty_file_system.h"
#include "testutil/scripted_report.h"
#include "testutil/temp_dir.h"

namespace core {
namespace {

// A view of the string's own bytes, for Read to fill in place; it is good only until the string is
// resized or destroyed.
std::span<std::uint8_t> Span(std::string& s) {
  return {reinterpret_cast<std::uint8_t*>(s.data()), s.size()};
}

// The order of the members matters: fs_ refers to *mem_, and files_ to fs_ and report_. Destroyed
// in reverse, files_ goes while all it refers to still exists.
class ByteFilesTest : public testing::Test {
 protected:
  std::unique_ptr<FileSystem> mem_ = NewMemoryFileSystem();
  FaultyFileSystem fs_{*mem_};
  testutil::ScriptedReport report_;
  ByteFiles files_{fs_, report_};
};

TEST_F(ByteFilesTest, WritesReadBackAcrossTheBuffers) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "line " + std::to_string(i) + "\r\n";
  int out = files_.Create("data2.txt");
  ASSERT_GE(out, 0);
  for (std::size_t at = 0; at < text.size(); at += 100) {
    ASSERT_TRUE(files_.Write(out, std::string_view(text).substr(at, 100)).ok());
  }
  EXPECT_EQ(files_.Size(out), text.size());  // the buffered bytes count
  ASSERT_TRUE(files_.Close(out).ok());
  EXPECT_TRUE(files_.Exists("data2.txt"));

  int in = files_.Open("data2.txt");
  ASSERT_GE(in, 0);
  EXPECT_EQ(files_.Size(in), text.size());
  std::string back;
  std::string block(100, '#');
  for (;;) {
    std::size_t n = files_.Read(in, Span(block));
    back.append(block, 0, n);
    // A short read marks the end, and its bytes are appended before the loop stops. The text is
    // 348890 bytes, so the last block brings 90.
    if (n < block.size()) break;
  }
  EXPECT_EQ(back, text);
  EXPECT_EQ(files_.Read(in, Span(block)), 0u);
  ASSERT_TRUE(files_.Close(in).ok());
  EXPECT_EQ(report_.asked().size(), 0u);
}

// A handle of -1 is harmless to every call here: reads and sizes give 0, writes and closes
// succeed. A caller may carry on after a failed Open without a question being asked.
TEST_F(ByteFilesTest, FailuresShowOnlyInResults) {
  EXPECT_FALSE(files_.Exists("data.txt"));
  EXPECT_EQ(files_.Open("data.txt"), -1);
  std::string block(10, 'k');
  EXPECT_EQ(files_.Read(-1, Span(block)), 0u);
  EXPECT_EQ(files_.Size(-1), 0u);
  EXPECT_EQ(block, std::string(10, 'k'));  // untouched
  EXPECT_TRUE(files_.Write(-1, "ignored").ok());
  EXPECT_TRUE(files_.Close(-1).ok());
  EXPECT_EQ(files_.Erase("data.txt"), -1);
  fs_.Inject({FaultOp::kCreate, "", 1, 1, 13});
  EXPECT_EQ(files_.Create("data2.txt"), -1);
  EXPECT_TRUE(report_.asked().empty());
}

TEST_F(ByteFilesTest, ZeroLengthWriteCutsAtThePositionAndErasesLiterally) {
  int h = files_.Create("f.txt");
  ASSERT_TRUE(files_.Write(h, "abcdef").ok());
  ASSERT_TRUE(files_.Write(h, "").ok());  // puts the buffer on disk, cuts at 6
  std::unique_ptr<File> file;
  // Opened past files_, whose Size would count buffered bytes too; this one sees what has reached
  // the file system.
  ASSERT_EQ(mem_->Open("f.txt", OpenMode::kReadShared, &file), 0);
  std::uint64_t size = 0;
  ASSERT_EQ(file->Size(&size), 0);
  EXPECT_EQ(size, 6u);
  ASSERT_TRUE(files_.Close(h).ok());
  EXPECT_EQ(files_.Erase("f"), -1);  // no default extension
  EXPECT_EQ(files_.Erase("f.txt"), 0);
  EXPECT_FALSE(files_.Exists("f.txt"));
}

// Numbers start above 0, and a closed one is given out again, so a number kept after Close can
// come to mean another file.
TEST_F(ByteFilesTest, HandlesAreSmallAndReused) {
  int a = files_.Create("a");
  int b = files_.Create("b");
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);
  ASSERT_TRUE(files_.Close(a).ok());
  EXPECT_EQ(files_.Create("c"), a);
}

// The 1000 bytes fit in the buffer, so Write succeeds. Close puts them on the disk, which takes
// 100, and is the call that gets the error.
TEST_F(ByteFilesTest, ShortWriteReportsWriteErrorWithQuitOnly) {
  fs_.SetWriteLimit(100);
  int h = files_.Create("data2.txt");
  ASSERT_TRUE(files_.Write(h, std::string(1000, 'x')).ok());  // buffered
  Status s = files_.Close(h);
  ASSERT_TRUE(s.is_quit());
  ASSERT_EQ(report_.asked().size(), 1u);
  EXPECT_EQ(report_.asked()[0].Message(),
            "Error BASE/1011  Write error: data2.txt");
  EXPECT_EQ(report_.asked()[0].os_code, 28);
  EXPECT_FALSE(report_.asked()[0].can_retry);
  EXPECT_FALSE(report_.asked()[0].can_default);
}

// Read has to write out the buffer first. When that fails it returns 0 and asks nothing; the error
// is kept with its code until Close reports it.
TEST_F(ByteFilesTest, WriteFailureBeforeAReadIsReportedAtTheClose) {
  fs_.Inject({FaultOp::kWrite, "", 1, 1, 5});
  int h = files_.Create("f.txt");
  ASSERT_TRUE(files_.Write(h, "abc").ok());
  std::string block(10, ' ');
  EXPECT_EQ(files_.Read(h, Span(block)), 0u);
  EXPECT_TRUE(report_.asked().empty());
  EXPECT_TRUE(files_.Close(h).is_quit());
  ASSERT_EQ(report_.asked().size(), 1u);
  EXPECT_EQ(report_.asked()[0].os_code, 5);
}

// A file read to its end must be all of one file: a read that failed, or a
// file cut, grown, written over or replaced while it was read, is a Read
// error with Quit only; a file left alone passes.
TEST(ByteFilesWholeReadTest, ReadErrorsAndChangesMeanwhileAreReadErrors) {
  const std::string text(200000, 'x');
  struct Case {
    const char* name;
    int fail_read;                            // 0: none
    void (*change)(const std::string& path);  // while half read
    int os_code;                              // of the report; -1: none
  };
  const Case cases[] = {
      {"untouched", 0, [](const std::string&) {}, -1},
      {"read error", 2, [](const std::string&) {}, EIO},
      {"cut short", 0,
       [](const std::string& path) {
         testutil::WriteFileBytes(path, std::string(1000, 'x'));
       },
       0},
      {"grown", 0,
       [](const std::string& path) {
         testutil::WriteFileBytes(path, std::string(300000, 'x'));
       },
       0},
      {"replaced", 0,
       [](const std::string& path) {
         // The open handle goes on reading the old file, all 200000 bytes of it, and the new one
         // has the same size and contents. Counting bytes would miss this change.
         testutil::WriteFileBytes(path + ".new", std::string(200000, 'x'));
         ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::ScopedTempDir dir;
    testutil::WriteFileBytes(dir.File("data.txt"), text);
    std::unique_ptr<FileSystem> posix = NewPosixFileSystem(dir.path());
    // The faults' file system keeps no versions: the real one, unless a
    // read is to fail.
    FaultyFileSystem faulty(*posix);
    // Set in each case, but it takes effect only where files is built on faulty, which is when
    // fail_read is not 0.
    faulty.Inject({FaultOp::kRead, "data.txt", c.fail_read});
    testutil::ScriptedReport report;
    report.Reset("RDRDQ");  // answers it must not take but Quit
    ByteFiles files(c.fail_read != 0 ? faulty : *posix, report);
    const int in = files.Open("data.txt");
    ASSERT_GE(in, 0);
    // Half the text, so the change below falls between the first read and the rest.
    std::string buffer(100000, '\0');
    std::uint64_t read = files.Read(in, Span(buffer));
    c.change(dir.File("data.txt"));
    std::size_t got;
    while ((got = files.Read(in, Span(buffer))) > 0) read += got;
    const Status status = files.CheckReadWhole(in, read);
    if (c.os_code < 0) {
      EXPECT_TRUE(status.ok());
      EXPECT_TRUE(report.asked().empty());
      continue;
    }
    ASSERT_TRUE(status.is_quit());
    EXPECT_EQ(status.error().Message(),
              "Error BASE/1010  Read error: data.txt");
    // A changed file gives code 0, as no system call failed; a failed read keeps its own code.
    EXPECT_EQ(status.error().os_code, c.os_code);
    EXPECT_FALSE(status.error().can_retry);
    EXPECT_FALSE(status.error().can_default);
    // The four answers before Quit are refused and the question is put again each time, which
    // makes five.
    EXPECT_EQ(report.asked().size(), 5u);
  }
}

}  // namespace
}  // namespace core
