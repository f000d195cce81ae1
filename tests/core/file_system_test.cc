#include "core/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

#include "core/error_report.h"
#include "core/faulty_file_system.h"
#include "testutil/temp_dir.h"

namespace core {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void ExerciseReadWrite(FileSystem& fs) {
  std::unique_ptr<File> f;
  ASSERT_EQ(fs.Create("a.dbf", &f), 0);
  ASSERT_EQ(f->WriteAt(0, Bytes("hello")), 0);
  ASSERT_EQ(f->WriteAt(7, Bytes("!")), 0);
  std::uint64_t size = 0;
  ASSERT_EQ(f->Size(&size), 0);
  EXPECT_EQ(size, 8u);
  std::uint8_t buf[16];
  std::size_t n = 0;
  ASSERT_EQ(f->ReadAt(3, buf, &n), 0);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(buf[0], 'l');
  ASSERT_EQ(f->Truncate(2), 0);
  ASSERT_EQ(f->Size(&size), 0);
  EXPECT_EQ(size, 2u);
  f.reset();
  EXPECT_TRUE(fs.IsPlainFile("a.dbf"));
  EXPECT_EQ(fs.Open("missing.dbf", OpenMode::kReadShared, &f), ENOENT);
  EXPECT_EQ(fs.Remove("a.dbf"), 0);
  EXPECT_EQ(fs.Remove("a.dbf"), ENOENT);
  EXPECT_FALSE(fs.IsPlainFile("a.dbf"));
}

TEST(FileSystem, MemoryAndPosixBehaveAlike) {
  auto memory = NewMemoryFileSystem();
  ExerciseReadWrite(*memory);
  testutil::ScopedTempDir dir;
  auto posix = NewPosixFileSystem(dir.path());
  ExerciseReadWrite(*posix);
}

// An anonymous file reads back what was written and leaves no name in the
// directory, on both file systems; one on the posix system lives on its
// descriptor alone.
TEST(FileSystem, AnonymousFileReadsBackAndLeavesNoName) {
  testutil::ScopedTempDir dir;
  auto posix = NewPosixFileSystem(dir.path());
  auto memory = NewMemoryFileSystem();
  for (FileSystem* fs : {posix.get(), memory.get()}) {
    std::unique_ptr<File> f;
    ASSERT_EQ(fs->CreateAnonymous(&f), 0);
    ASSERT_EQ(f->WriteAt(0, Bytes("copy of rows")), 0);
    std::uint8_t buf[16];
    std::size_t n = 0;
    ASSERT_EQ(f->ReadAt(5, buf, &n), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "of rows");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A version tells a file's contents apart: every write, cut or new file
// under the name gives another, on both file systems, and a file left
// alone keeps its own. On the posix one, writes still behind the writer
// count as made, and a change by another program shows too.
TEST(FileSystem, VersionChangesWithEveryChangeOfTheFile) {
  testutil::ScopedTempDir dir;
  auto posix = NewPosixFileSystem(dir.path());
  auto memory = NewMemoryFileSystem();
  for (FileSystem* fs : {posix.get(), memory.get()}) {
    SCOPED_TRACE(fs == posix.get() ? "posix" : "memory");
    std::unique_ptr<File> f;
    ASSERT_EQ(fs->Create("a.ntx", &f), 0);
    ASSERT_EQ(f->WriteAt(0, Bytes("index")), 0);
    FileVersion first, again;
    ASSERT_EQ(fs->Version("a.ntx", &first), 0);
    f.reset();
    ASSERT_EQ(fs->Version("a.ntx", &again), 0);
    EXPECT_EQ(again, first);  // closing changes nothing
    std::vector<FileVersion> seen{first};
    auto expect_new = [&](const char* what) {
      FileVersion now;
      ASSERT_EQ(fs->Version("a.ntx", &now), 0) << what;
      for (const FileVersion& before : seen) EXPECT_NE(now, before) << what;
      seen.push_back(now);
    };
    ASSERT_EQ(fs->Open("a.ntx", OpenMode::kReadWriteExclusive, &f), 0);
    ASSERT_EQ(f->WriteAt(0, Bytes("INDEX")), 0);  // same size
    expect_new("a write");
    ASSERT_EQ(f->Truncate(5), 0);  // same size again
    expect_new("a cut");
    f.reset();
    ASSERT_EQ(fs->Remove("a.ntx"), 0);
    ASSERT_EQ(fs->Create("a.ntx", &f), 0);
    ASSERT_EQ(f->WriteAt(0, Bytes("INDEX")), 0);
    expect_new("a new file");
    f.reset();
    if (fs == posix.get()) {
      int fd = ::open((dir.path() + "/a.ntx").c_str(), O_WRONLY | O_APPEND);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, "!", 1), 1);
      ::close(fd);
      expect_new("another program's write");
    }
    EXPECT_EQ(fs->Version("missing.ntx", &again), ENOENT);
  }
  // 8 MiB written front to back goes behind the writer; the version is of
  // the file with all of it.
  std::unique_ptr<File> f;
  ASSERT_EQ(posix->Create("b.ntx", &f), 0);
  const std::vector<std::uint8_t> piece(64 * 1024, 7);
  for (std::uint64_t at = 0; at < (8u << 20); at += piece.size()) {
    ASSERT_EQ(f->WriteAt(at, piece), 0);
  }
  FileVersion version;
  ASSERT_EQ(posix->Version("b.ntx", &version), 0);
  EXPECT_EQ(version.size, 8u << 20);
}

// A file written front to back leaves the cache behind its writer and
// reader, window by window; the advice must never cost a byte. Written past
// several windows in 64 KiB pieces, with a header rewritten behind the
// front and a reader following the writer, it reads back exactly.
TEST(PosixFileSystem, LongFileWrittenAndReadFrontToBackReadsBackExactly) {
  testutil::ScopedTempDir dir;
  auto fs = NewPosixFileSystem(dir.path());
  std::unique_ptr<File> writer, reader;
  ASSERT_EQ(fs->Create("long.dbf", &writer), 0);
  ASSERT_EQ(fs->Open("long.dbf", OpenMode::kReadShared, &reader), 0);
  constexpr std::size_t kPiece = 64 * 1024;
  constexpr std::size_t kPieces = 160 * 16;  // 160 MiB
  auto fill = [](std::size_t piece, std::vector<std::uint8_t>* bytes) {
    for (std::size_t i = 0; i < bytes->size(); i += 8) {
      std::uint64_t value = piece * kPiece + i;
      std::memcpy(bytes->data() + i, &value, 8);
    }
  };
  std::vector<std::uint8_t> piece(kPiece), back(kPiece);
  std::size_t n = 0;
  for (std::size_t p = 0; p < kPieces; ++p) {
    fill(p, &piece);
    ASSERT_EQ(writer->WriteAt(p * kPiece, piece), 0);
    if (p % 300 == 299) {
      ASSERT_EQ(writer->WriteAt(0, Bytes("header")), 0);
    }
    if (p >= 2) {
      ASSERT_EQ(reader->ReadAt((p - 2) * kPiece, back, &n), 0);
      fill(p - 2, &piece);  // the header comes later
      ASSERT_EQ(back, piece) << "piece " << p - 2;
    }
  }
  writer.reset();
  ASSERT_EQ(fs->Open("long.dbf", OpenMode::kReadShared, &reader), 0);
  for (std::size_t p = 0; p < kPieces; ++p) {
    ASSERT_EQ(reader->ReadAt(p * kPiece, back, &n), 0);
    ASSERT_EQ(n, kPiece);
    fill(p, &piece);
    if (p == 0) std::memcpy(piece.data(), "header", 6);
    ASSERT_EQ(back, piece) << "piece " << p;
  }
}

// Pages of `path` in the page cache, of the whole file.
std::size_t ResidentPages(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  std::size_t resident = 0;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
      const long page = ::sysconf(_SC_PAGESIZE);
      std::vector<unsigned char> in((size + page - 1) / page);
      if (::mincore(map, size, in.data()) == 0) {
        for (unsigned char c : in) resident += c & 1;
      }
      ::munmap(map, size);
    }
  }
  ::close(fd);
  return resident;
}

// A file read front to back leaves the page cache a window behind the
// reader, unless it is kept in memory: then every page stays, whether the
// run's file system or one made beside it (a step run ahead) was told, and
// whenever, before or after the file was opened.
TEST(PosixFileSystem, AFileKeptInMemoryKeepsThePagesAReadWouldDrop) {
  testutil::ScopedTempDir dir;
  struct statfs disk;
  if (::statfs(dir.path().c_str(), &disk) == 0 && disk.f_type == TMPFS_MAGIC) {
    GTEST_SKIP() << "a tmpfs keeps every page whatever it is told";
  }
  constexpr std::size_t kSize = 128 << 20;
  const std::size_t pages = kSize / ::sysconf(_SC_PAGESIZE);
  auto reading = NewPosixFileSystem(dir.path());
  auto told = NewPosixFileSystemBeside(*reading, dir.path());
  // Another run's file system in the same program: what it keeps is its
  // own.
  auto other_run = NewPosixFileSystem(dir.path());
  for (const char* name : {"streamed.dbf", "kept.dbf", "kept_elsewhere.dbf"}) {
    SCOPED_TRACE(name);
    const bool kept = std::string_view(name) == "kept.dbf";
    {
      // Written and on the disk, so that every page is cached and clean.
      testutil::WriteFileBytes(dir.File(name), std::string(kSize, 'k'));
      const int fd = ::open(dir.File(name).c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::fsync(fd), 0);
      ::close(fd);
    }
    ASSERT_EQ(ResidentPages(dir.File(name)), pages);
    std::unique_ptr<File> f;
    ASSERT_EQ(reading->Open(name, OpenMode::kReadShared, &f), 0);
    if (kept) told->KeepInMemory(name);
    if (std::string_view(name) == "kept_elsewhere.dbf") {
      other_run->KeepInMemory(name);
    }
    std::vector<std::uint8_t> piece(64 * 1024);
    std::size_t n = 0;
    for (std::uint64_t at = 0; at < kSize; at += piece.size()) {
      ASSERT_EQ(f->ReadAt(at, piece, &n), 0);
      ASSERT_EQ(n, piece.size());
    }
    f.reset();  // its helper gives the last advice before it goes
    if (kept) {
      EXPECT_EQ(ResidentPages(dir.File(name)), pages);
    } else {
      EXPECT_LT(ResidentPages(dir.File(name)), pages / 2);
    }
  }
}

// A file written front to back has blocks reserved ahead of its writer;
// what lies past its end must go back when it is cut and when it is closed
// (on a helper thread, but before the file is opened here again), so that
// no file keeps more room on the disk than its bytes take, and the bytes
// read back exactly.
TEST(PosixFileSystem, BlocksReservedAheadOfAWriterAreGivenBack) {
  testutil::ScopedTempDir dir;
  auto fs = NewPosixFileSystem(dir.path());
  const std::string path = dir.File("table.dbf");
  // Room on the disk beyond the file's length rounded up to its blocks.
  auto room_past_end = [&] {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t used = static_cast<std::uint64_t>(st.st_blocks) * 512;
    const std::uint64_t block = static_cast<std::uint64_t>(st.st_blksize);
    const std::uint64_t whole = (size + block - 1) / block * block;
    return used > whole ? used - whole : 0;
  };
  constexpr std::size_t kPiece = 64 * 1024;
  std::vector<std::uint8_t> piece(kPiece);
  auto fill = [&](std::size_t p) {
    for (std::size_t i = 0; i < kPiece; ++i) {
      piece[i] = static_cast<std::uint8_t>(p * 7 + i);
    }
  };
  std::unique_ptr<File> f;
  ASSERT_EQ(fs->Create("table.dbf", &f), 0);
  for (std::size_t p = 0; p < 48; ++p) {  // 3 MiB
    fill(p);
    ASSERT_EQ(f->WriteAt(p * kPiece, piece), 0);
  }
  ASSERT_EQ(f->Truncate(40 * kPiece + 100), 0);
  EXPECT_EQ(room_past_end(), 0u) << "after the cut";
  for (std::size_t p = 40; p < 80; ++p) {  // written on from the cut
    fill(p);
    ASSERT_EQ(f->WriteAt(p * kPiece + 100, piece), 0);
  }
  f.reset();
  // At once, for its own lock too.
  ASSERT_EQ(fs->Open("table.dbf", OpenMode::kReadWriteExclusive, &f), 0);
  EXPECT_EQ(room_past_end(), 0u) << "after the close";
  EXPECT_EQ(std::filesystem::file_size(path), 80 * kPiece + 100);
  f.reset();

  ASSERT_EQ(fs->Open("table.dbf", OpenMode::kReadShared, &f), 0);
  std::vector<std::uint8_t> back(kPiece);
  std::size_t n = 0;
  for (std::size_t p = 0; p < 80; ++p) {
    const std::uint64_t at = p * kPiece + (p < 40 ? 0 : 100);
    ASSERT_EQ(f->ReadAt(at, back, &n), 0);
    fill(p);
    ASSERT_EQ(back, piece) << "piece " << p;
  }
}

// A disk of 20 MiB of the test's own: a tmpfs mounted over a temporary
// directory (as root), unmounted at the end.
// A file system of 20 MiB of its own: a tmpfs mounted for the test (as
// root), else the test is skipped. Writes go in pieces of kPiece bytes.
class SmallDiskTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kPiece = 64 * 1024;

  void SetUp() override {
    mounted_ =
        ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=20m") == 0;
    if (!mounted_) {
      GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(errno);
    }
    fs_ = NewPosixFileSystem(dir_.path());
  }
  void TearDown() override {
    fs_.reset();
    if (mounted_) ::umount(dir_.path().c_str());
  }

  testutil::ScopedTempDir dir_;
  bool mounted_ = false;
  std::unique_ptr<FileSystem> fs_;
  const std::vector<std::uint8_t> piece_ =
      std::vector<std::uint8_t>(kPiece, 'x');
};

// Reserving must never make a write fail that would succeed without it. On
// a disk of 20 MiB, one file written front to back holds a reservation of
// 16 MiB while another, written back to front (so never reserving itself),
// needs 6 MiB: the disk fills, the reservation goes back, and the write
// succeeds.
TEST_F(SmallDiskTest, AFullDiskTakesBackReservationsBeforeAWriteFails) {
  std::unique_ptr<File> ahead, behind;
  ASSERT_EQ(fs_->Create("ahead.dbf", &ahead), 0);
  for (std::size_t p = 0; p < 40; ++p) {  // 2.5 MiB, 16 MiB reserved
    ASSERT_EQ(ahead->WriteAt(p * kPiece, piece_), 0);
  }
  ASSERT_EQ(fs_->Create("behind.dbf", &behind), 0);
  for (std::size_t p = 96; p-- > 0;) {  // 6 MiB
    ASSERT_EQ(behind->WriteAt(p * kPiece, piece_), 0) << "piece " << p;
  }
  // The disk is really full only past what both files hold.
  for (std::size_t p = 40;; ++p) {
    const int error = ahead->WriteAt(p * kPiece, piece_);
    if (error != 0) {
      EXPECT_EQ(error, ENOSPC);
      EXPECT_GT(p, 150u);  // over 9 MiB more than before
      break;
    }
  }
}

// A removal's slow part, freeing the blocks, is left to a helper thread;
// the name must still go at once, and the room must be there for the
// writes that follow. On a disk of 20 MiB, files of 16 MiB are written
// and removed in turn, each written at once after the last removal.
TEST_F(SmallDiskTest, ARemovedFileGivesItsRoomToTheWritesAfterIt) {
  auto write_16_mib = [&](const std::string& name) {
    std::unique_ptr<File> f;
    if (fs_->Create(name, &f) != 0) return -1;
    for (std::size_t p = 0; p < 256; ++p) {
      if (int error = f->WriteAt(p * kPiece, piece_)) return error;
    }
    return f->Flush();
  };
  ASSERT_EQ(write_16_mib("run0"), 0);
  ASSERT_EQ(fs_->Remove("run0"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/run0"));
  ASSERT_EQ(write_16_mib("run1"), 0);
  ASSERT_EQ(fs_->Remove("run1"), 0);
  ASSERT_EQ(write_16_mib("run2"), 0);
  EXPECT_EQ(fs_->Remove("run1"), ENOENT);
}

// Writes into reserved blocks are made behind the writer, on a helper
// thread that is woken only now and then; every read, size and read-ahead
// must still see them. Each case below sets up a write that sits in the
// helper's queue when the read comes.
TEST(PosixFileSystem, WritesBehindAreSeenByEveryReadAndSize) {
  testutil::ScopedTempDir dir;
  auto fs = NewPosixFileSystem(dir.path());
  constexpr std::size_t kPiece = 64 * 1024;
  constexpr std::uint64_t kMiB = 1 << 20;
  auto piece = [](int seed) {
    std::vector<std::uint8_t> bytes(kPiece);
    for (std::size_t i = 0; i < kPiece; ++i) {
      bytes[i] = static_cast<std::uint8_t>(seed * 29 + i * 7);
    }
    return bytes;
  };
  std::unique_ptr<File> writer, reader;
  ASSERT_EQ(fs->Create("behind.dbf", &writer), 0);
  for (std::uint64_t p = 0; p < 8 * kMiB / kPiece; ++p) {  // reserves
    ASSERT_EQ(writer->WriteAt(p * kPiece, piece(static_cast<int>(p))), 0);
  }
  ASSERT_EQ(fs->Open("behind.dbf", OpenMode::kReadShared, &reader), 0);
  std::vector<std::uint8_t> back(kPiece);
  std::size_t n = 0;
  // Read front to back through the reader for 2 MiB: it reads ahead now.
  for (std::uint64_t p = 0; p < 2 * kMiB / kPiece; ++p) {
    ASSERT_EQ(reader->ReadAt(p * kPiece, back, &n), 0);
    ASSERT_EQ(back, piece(static_cast<int>(p))) << "piece " << p;
  }
  // Written past where the reader's read-ahead has come; it reads on into
  // it.
  const std::uint64_t changed = 6 * kMiB;
  ASSERT_EQ(writer->WriteAt(changed, piece(1000)), 0);
  for (std::uint64_t p = 2 * kMiB / kPiece; p <= changed / kPiece; ++p) {
    ASSERT_EQ(reader->ReadAt(p * kPiece, back, &n), 0);
    ASSERT_EQ(back,
              p * kPiece == changed ? piece(1000) : piece(static_cast<int>(p)))
        << "piece " << p;
  }
  // Written past the end with a gap: the gap reads as zeros, in full. (A
  // read into what the reader has read ahead, but not where it stands,
  // stops its read-ahead, so that the write goes behind; the pause lets
  // the writer's helper go back to waiting first, so that it stays in its
  // queue.)
  ASSERT_EQ(reader->ReadAt(changed + kPiece + 1, back, &n), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::uint64_t past = 9 * kMiB;
  ASSERT_EQ(writer->WriteAt(past, piece(2000)), 0);
  ASSERT_EQ(reader->ReadAt(8 * kMiB, back, &n), 0);
  EXPECT_EQ(n, kPiece);
  EXPECT_EQ(back, std::vector<std::uint8_t>(kPiece, 0));
  ASSERT_EQ(writer->WriteAt(past + kPiece, piece(2001)), 0);
  std::uint64_t size = 0;
  ASSERT_EQ(reader->Size(&size), 0);
  EXPECT_EQ(size, past + 2 * kPiece);
  ASSERT_EQ(writer->Flush(), 0);
}

// Reads front to back are read ahead on a helper thread; whatever happens to
// the file meanwhile, every read returns what the file holds at that moment.
// The same walk of reads and writes runs on a posix file and a memory file,
// through a writing handle and a reader on its own handle. The walk mostly
// reads on in 64 KiB pieces, so that read-ahead runs, each handle on two
// runs side by side (a read beside the run read ahead leaves it running),
// and now and then writes just ahead of or behind a reader, cuts or
// extends the file, or jumps elsewhere.
TEST(PosixFileSystem, ReadsAheadAndStillReadsWhatTheFileHoldsNow) {
  testutil::ScopedTempDir dir;
  auto posix = NewPosixFileSystem(dir.path());
  auto memory = NewMemoryFileSystem();
  struct Handles {
    std::unique_ptr<File> writer, reader;
    // Where each handle reads on, on its first run and on its second.
    std::uint64_t at[2] = {0, 0};
    std::uint64_t beside[2] = {0, 0};
  } sides[2];
  FileSystem* systems[2] = {posix.get(), memory.get()};
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(systems[s]->Create("walk.dbf", &sides[s].writer), 0);
    ASSERT_EQ(
        systems[s]->Open("walk.dbf", OpenMode::kReadShared, &sides[s].reader),
        0);
  }
  constexpr std::size_t kPiece = 64 * 1024;
  std::vector<std::uint8_t> bytes(3 * kPiece);
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  std::uint64_t size = 0;  // as the walk has made it
  for (int step = 0; step < 4000; ++step) {
    const std::uint32_t op = next(100);
    const int who = static_cast<int>(next(2));
    std::uint64_t offset = 0;
    std::size_t length = 0;
    bool write = false;
    bool on_beside = false;
    if (op < 55) {  // read on
      offset = sides[0].at[who];
      length = kPiece;
    } else if (op < 70) {  // read on the second run
      on_beside = true;
      offset = sides[0].beside[who];
      length = kPiece;
    } else if (op < 76) {  // jump
      offset = size == 0 ? 0 : next(static_cast<std::uint32_t>(size));
      length = kPiece;
    } else if (op < 96) {  // write ahead of, behind or at a reader, or on
      write = true;
      const std::uint64_t at = sides[0].at[who];
      const std::uint64_t choices[] = {
          at, at + next(600 * 1024), at > 300000 ? at - next(300000) : 0, size};
      offset = choices[next(4)];
      length = 1 + next(static_cast<std::uint32_t>(bytes.size()));
    } else {  // cut
      const std::uint64_t to =
          size == 0 ? 0 : next(static_cast<std::uint32_t>(size));
      for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(sides[s].writer->Truncate(to), 0);
      }
      size = to;
      continue;
    }
    if (write) {
      for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<std::uint8_t>(step * 7 + i);
      }
      // No holes: a write past the end starts at the end.
      offset = std::min(offset, size);
      for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(
            sides[s].writer->WriteAt(offset, std::span(bytes.data(), length)),
            0);
      }
      size = std::max<std::uint64_t>(size, offset + length);
      continue;
    }
    std::vector<std::uint8_t> got[2];
    for (int s = 0; s < 2; ++s) {
      File& f = who == 0 ? *sides[s].writer : *sides[s].reader;
      got[s].resize(length);
      std::size_t n = 0;
      ASSERT_EQ(f.ReadAt(offset, got[s], &n), 0);
      got[s].resize(n);
      (on_beside ? sides[s].beside : sides[s].at)[who] = offset + n;
    }
    ASSERT_EQ(got[0], got[1]) << "step " << step << " offset " << offset;
    // Grow the file now and then, so that reading on goes far.
    if (sides[0].at[who] >= size && size < (12u << 20)) {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(step + i * 13);
      }
      for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(sides[s].writer->WriteAt(size, bytes), 0);
      }
      size += bytes.size();
    }
  }
}

// Files read in turn, as a merge reads its runs: more than may read ahead
// at once. Those left without read-ahead read as well as the others, and
// one that ends gives its turn to the next.
TEST(PosixFileSystem, ManyFilesReadInTurnReadBackExactly) {
  testutil::ScopedTempDir dir;
  auto fs = NewPosixFileSystem(dir.path());
  constexpr int kFiles = 10;
  constexpr std::size_t kPiece = 64 * 1024;
  auto byte = [](int file, std::size_t at) {
    return static_cast<std::uint8_t>(file * 31 + at / 7);
  };
  std::vector<std::unique_ptr<File>> files(kFiles);
  std::vector<std::size_t> sizes(kFiles);
  for (int f = 0; f < kFiles; ++f) {
    sizes[f] = (2 + f % 3) * (1 << 20) + 1000 * f;
    std::vector<std::uint8_t> bytes(sizes[f]);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = byte(f, i);
    std::string name = "run" + std::to_string(f);
    ASSERT_EQ(fs->Create(name, &files[f]), 0);
    ASSERT_EQ(files[f]->WriteAt(0, bytes), 0);
    files[f].reset();
    ASSERT_EQ(fs->Open(name, OpenMode::kReadShared, &files[f]), 0);
  }
  std::vector<std::uint64_t> at(kFiles, 0);
  std::vector<std::uint8_t> piece(kPiece);
  for (bool more = true; more;) {
    more = false;
    for (int f = 0; f < kFiles; ++f) {
      if (at[f] > sizes[f]) continue;
      std::size_t n = 0;
      ASSERT_EQ(files[f]->ReadAt(at[f], piece, &n), 0);
      ASSERT_EQ(n, std::min<std::uint64_t>(kPiece, sizes[f] - at[f]));
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(piece[i], byte(f, at[f] + i)) << f << " at " << at[f] + i;
      }
      at[f] += n == 0 ? 1 : n;
      more = true;
    }
  }
}

TEST(PosixFileSystem, DirectoryIsNoFileAndExclusiveOpensConflict) {
  testutil::ScopedTempDir dir;
  auto fs = NewPosixFileSystem(dir.path());
  std::filesystem::create_directory(dir.File("data.txt"));
  EXPECT_FALSE(fs->IsPlainFile("data.txt"));
  std::unique_ptr<File> f;
  EXPECT_NE(fs->Create("data.txt", &f), 0);
  EXPECT_NE(fs->Open("data.txt", OpenMode::kReadShared, &f), 0);

  std::unique_ptr<File> first, second;
  ASSERT_EQ(fs->Create("t.dbf", &first), 0);
  EXPECT_EQ(fs->Open("t.dbf", OpenMode::kReadWriteExclusive, &second),
            InUseCode());
  EXPECT_EQ(fs->Open("t.dbf", OpenMode::kReadShared, &second), 0);
}

// The directory lock is a flock on the directory itself: it holds off a
// second run and a reader taking it shared, creates no file, and ends with
// the file system that took it.
TEST(PosixFileSystem, DirectoryLockHoldsOffRunsAndReadersAndLeavesNoFile) {
  testutil::ScopedTempDir dir;
  auto first = NewPosixFileSystem(dir.path());
  auto second = NewPosixFileSystem(dir.path());
  ASSERT_EQ(first->LockDirectory(), 0);
  EXPECT_EQ(first->LockDirectory(), 0);  // held already
  EXPECT_EQ(second->LockDirectory(), InUseCode());

  int reader = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_NE(::flock(reader, LOCK_SH | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  first.reset();
  ASSERT_EQ(::flock(reader, LOCK_SH | LOCK_NB), 0);
  EXPECT_EQ(second->LockDirectory(), InUseCode());  // a reader holds it now
  ASSERT_EQ(::flock(reader, LOCK_UN), 0);
  EXPECT_EQ(second->LockDirectory(), 0);
  ::close(reader);

  // A directory that cannot be opened gives its own code, not a conflict.
  auto missing = NewPosixFileSystem(dir.File("missing"));
  EXPECT_EQ(missing->LockDirectory(), ENOENT);
}

TEST(FaultyFileSystem, FailsTheChosenCallAndFillsTheDisk) {
  auto memory = NewMemoryFileSystem();
  FaultyFileSystem fs(*memory);
  fs.Inject(Fault{FaultOp::kCreate, "cs1", 2, 1, EACCES});
  std::unique_ptr<File> f;
  EXPECT_EQ(fs.Create("cs1.dbf", &f), 0);
  EXPECT_EQ(fs.Create("other.dbf", &f), 0);
  EXPECT_EQ(fs.Create("cs1.dbf", &f), EACCES);
  EXPECT_EQ(fs.Create("cs1.dbf", &f), 0);

  fs.SetWriteLimit(4);
  EXPECT_EQ(f->WriteAt(0, Bytes("abcdef")), ENOSPC);
  std::uint64_t size = 0;
  ASSERT_EQ(f->Size(&size), 0);
  EXPECT_EQ(size, 4u);
}

// The disk with little room left: growth takes room and fails where the
// room ends; overwriting needs none; cutting, erasing and recreating give
// it back.
TEST(FaultyFileSystem, SpaceLimitCountsOnlyGrowth) {
  auto memory = NewMemoryFileSystem();
  FaultyFileSystem fs(*memory);
  std::unique_ptr<File> f;
  ASSERT_EQ(fs.Create("a.dbf", &f), 0);
  fs.SetSpaceLimit(10);
  EXPECT_EQ(f->WriteAt(0, Bytes("abcdef")), 0);
  EXPECT_EQ(f->WriteAt(0, Bytes("ABCDEF")), 0);  // in place: no new room
  EXPECT_EQ(f->WriteAt(4, Bytes("0123456789")), ENOSPC);
  std::uint64_t size = 0;
  ASSERT_EQ(f->Size(&size), 0);
  EXPECT_EQ(size, 10u);  // what fitted was written
  EXPECT_EQ(fs.space_used(), 10u);
  EXPECT_EQ(f->WriteAt(9, Bytes("x")), 0);
  EXPECT_EQ(f->WriteAt(10, Bytes("y")), ENOSPC);
  ASSERT_EQ(f->Truncate(6), 0);
  EXPECT_EQ(fs.space_used(), 6u);
  EXPECT_EQ(f->WriteAt(6, Bytes("wxyz")), 0);
  EXPECT_EQ(f->WriteAt(10, Bytes("y")), ENOSPC);
  f.reset();
  ASSERT_EQ(fs.Create("a.dbf", &f), 0);  // cut to nothing
  EXPECT_EQ(fs.space_used(), 0u);
  EXPECT_EQ(f->WriteAt(0, Bytes("0123456")), 0);
  f.reset();
  ASSERT_EQ(fs.Remove("a.dbf"), 0);
  EXPECT_EQ(fs.space_used(), 0u);
}

}  // namespace
}  // namespace core
