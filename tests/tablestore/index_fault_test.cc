// Damaged files and failing file systems: every outcome is a clean Status
// with the right DBFNTX error, never a crash or a hang.
#include <gtest/gtest.h>

#include <cerrno>

#include "core/faulty_file_system.h"
#include "core/file_system.h"
#include "tablestore/index_check.h"
#include "tablestore/index_file.h"
#include "tablestore/index_internal.h"
#include "testutil/index_model.h"

namespace tablestore {
namespace {

// Prefix and number, e.g. "n42".
std::string Label(const char* prefix, std::uint64_t n) {
  std::string label = prefix;
  label += std::to_string(n);
  return label;
}

using testing_index::Key;

// M = 6: a small file that is three levels deep.
constexpr int kKeyLength = 120;

// Returns the bytes of a sound index that the tests then cut or damage. It is built, closed and
// read back whole, so nothing is left pending.
std::vector<std::uint8_t> SmallIndexBytes() {
  auto fs = core::NewMemoryFileSystem();
  std::unique_ptr<IndexBuilder> builder;
  EXPECT_TRUE(
      IndexBuilder::Start(*fs, "s.ntx", {"nr", kKeyLength, 0, false}, &builder)
          .ok());
  // A page holds 6 entries and two levels hold 6 * 7 + 6 = 48, so 60 need a third level. The keys
  // n1 to n20 come twice, with records 1 to 20 and 41 to 60.
  for (std::uint32_t r = 1; r <= 60; ++r) {
    EXPECT_TRUE(builder->Add(Key(Label("n", r % 40), kKeyLength), r).ok());
  }
  std::unique_ptr<IndexFile> index;
  EXPECT_TRUE(builder->Finish(&index).ok());
  EXPECT_TRUE(index->Close().ok());
  index.reset();
  std::unique_ptr<core::File> file;
  EXPECT_EQ(fs->Open("s.ntx", core::OpenMode::kReadShared, &file), 0);
  std::uint64_t size = 0;
  EXPECT_EQ(file->Size(&size), 0);
  std::vector<std::uint8_t> bytes(size);
  std::size_t read = 0;
  EXPECT_EQ(file->ReadAt(0, bytes, &read), 0);
  return bytes;
}

// Writes the first `length` bytes as t.ntx, the name that ExpectCorruption looks for in the error.
void Put(core::FileSystem& fs, const std::vector<std::uint8_t>& bytes,
         std::size_t length) {
  std::unique_ptr<core::File> file;
  ASSERT_EQ(fs.Create("t.ntx", &file), 0);
  ASSERT_EQ(file->WriteAt(0, std::span(bytes.data(), length)), 0);
}

// Corruption offers neither retry nor default. The ASSERT comes first, so that error() is not read
// from a status that is ok.
void ExpectCorruption(const Status& status) {
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().subsystem, "DBFNTX");
  EXPECT_EQ(status.error().subcode, 1012);
  EXPECT_EQ(status.error().file_name, "t.ntx");
  EXPECT_FALSE(status.error().can_retry);
  EXPECT_FALSE(status.error().can_default);
}

// Uses an opened index the way a work area does; every step either works
// or reports corruption.
void Exercise(IndexFile& index) {
  // Tells whether to go on: a failed status must be corruption and ends the exercise, as later
  // steps would work on a tree already found broken.
  auto ok_or_corrupt = [](const Status& s) {
    if (!s.ok()) ExpectCorruption(s);
    return s.ok();
  };
  IndexEntry entry;
  bool found = false;
  if (!ok_or_corrupt(index.First(&entry, &found))) return;
  // A sound tree ends after its 60 entries. The limit stops the walk where damaged page links lead
  // round in a circle.
  for (int steps = 0; found && steps < 1000; ++steps) {
    IndexEntry next;
    if (!ok_or_corrupt(index.Next(entry, &next, &found))) return;
    entry = next;
  }
  if (!ok_or_corrupt(index.Seek("n4", &entry, &found))) return;
  // The built keys end at n39, so this adds a new key; the Remove after it takes out a pair the
  // build put in.
  if (!ok_or_corrupt(index.Insert(Key("n44", kKeyLength), 999))) return;
  if (!ok_or_corrupt(index.Remove(Key("n5", kKeyLength), 5))) return;
  (void)ok_or_corrupt(index.Close());
}

TEST(IndexFault, TruncationAtEveryLengthIsCorruption) {
  std::vector<std::uint8_t> bytes = SmallIndexBytes();
  // Makes sure that the cuts fall into several pages and not just into the first.
  ASSERT_GT(bytes.size(), 4 * 1024u);
  auto fs = core::NewMemoryFileSystem();
  // The full length is left out, since that is the sound file. Open itself has to notice a cut,
  // even one of a single byte, before any search reads a page.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    Put(*fs, bytes, length);
    std::unique_ptr<IndexFile> index;
    ExpectCorruption(IndexFile::Open(*fs, "t.ntx", &index));
    IndexCheckResult result;
    EXPECT_FALSE(CheckIndex(*fs, "t.ntx", {}, &result).ok());
  }
}

TEST(IndexFault, EveryFlippedByteGivesCleanResult) {
  std::vector<std::uint8_t> bytes = SmallIndexBytes();
  auto fs = core::NewMemoryFileSystem();
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // 0xFF turns over all bits of the byte and 0x04 just one, a small change that can leave a
    // count or an offset plausible: 6 becomes 2. Neither mask can leave the byte as it was.
    for (std::uint8_t mask : {std::uint8_t{0xFF}, std::uint8_t{0x04}}) {
      SCOPED_TRACE(::testing::Message() << "offset " << at);
      // A new copy each time, so that exactly one byte differs from the sound file.
      std::vector<std::uint8_t> damaged = bytes;
      damaged[at] ^= mask;
      Put(*fs, damaged, damaged.size());
      IndexCheckResult result;
      (void)CheckIndex(*fs, "t.ntx", {}, &result);
      std::unique_ptr<IndexFile> index;
      Status status = IndexFile::Open(*fs, "t.ntx", &index);
      // Damage that Open notices must be reported as corruption. Damage it does not notice has to
      // be handled by the operations in Exercise.
      if (!status.ok()) {
        ExpectCorruption(status);
        continue;
      }
      Exercise(*index);
    }
  }
}

// Two children of the root that are one page: removals that would borrow
// from or merge that page with itself stop as corruption; inserts stay
// within the pages whatever they do.
TEST(IndexFault, PageNamedTwiceInTreeStopsChanges) {
  std::vector<std::uint8_t> bytes = SmallIndexBytes();
  std::size_t root = bytes.size() - 1024;  // written last
  // The first entry of the page starts at byte 16 and each entry takes 128 bytes. The copy puts
  // the first 4 bytes of the entry at 16, its child page, over those of the entry at 144.
  std::size_t first_slot = 2 * 6 + 4, entry_size = kKeyLength + 8;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(root + first_slot), 4,
              bytes.begin() +
                  static_cast<std::ptrdiff_t>(root + first_slot + entry_size));
  auto fs = core::NewMemoryFileSystem();
  for (bool removing : {true, false}) {
    SCOPED_TRACE(removing ? "removing" : "inserting");
    Put(*fs, bytes, bytes.size());
    std::unique_ptr<IndexFile> index;
    ASSERT_TRUE(IndexFile::Open(*fs, "t.ntx", &index).ok());
    Status status;
    // Stops at the first failure and keeps its status for the check below. Removal goes through
    // the same 60 pairs that SmallIndexBytes added. Insertion uses just three keys, 20 entries
    // each, which is more than a page holds and forces splits in one part of the tree.
    for (std::uint32_t r = 1; r <= 60 && status.ok(); ++r) {
      status = removing ? index->Remove(Key(Label("n", r % 40), kKeyLength), r)
                        : index->Insert(Key(Label("n", r % 3), kKeyLength), r);
    }
    // Removals must fail before the tree is empty; inserts may all succeed, but a failure has to
    // be corruption.
    if (removing || !status.ok()) ExpectCorruption(status);
    if (status.ok()) Exercise(*index);
  }
}

// Runs one failure after another on the same file system, so each step clears the faults of the
// one before. Open and create errors can be retried or defaulted, write errors cannot.
TEST(IndexFault, FileSystemFailuresGiveTheirErrors) {
  auto memory = core::NewMemoryFileSystem();
  core::FaultyFileSystem fs(*memory);
  std::unique_ptr<IndexFile> index;
  std::unique_ptr<IndexBuilder> builder;

  Status open = IndexFile::Open(fs, "none.ntx", &index);
  ASSERT_FALSE(open.ok());
  EXPECT_EQ(open.error().Message(), "Error DBFNTX/1003  Open error: none.ntx");
  EXPECT_EQ(open.error().os_code, ENOENT);
  EXPECT_TRUE(open.error().can_retry && open.error().can_default);

  fs.Inject({core::FaultOp::kCreate, "x.ntx", 1, 1, EACCES});
  Status create =
      IndexBuilder::Start(fs, "x.ntx", {"k", 4, 0, false}, &builder);
  ASSERT_FALSE(create.ok());
  EXPECT_EQ(create.error().Message(), "Error DBFNTX/1006  Create error: x.ntx");
  EXPECT_EQ(create.error().os_code, EACCES);
  EXPECT_TRUE(create.error().can_retry && create.error().can_default);

  // A full disk while the pages are written.
  fs.ClearFaults();
  ASSERT_TRUE(
      IndexBuilder::Start(fs, "x.ntx", {"k", 4, 0, false}, &builder).ok());
  for (std::uint32_t r = 1; r <= 1000; ++r) {
    ASSERT_TRUE(builder->Add(Key(std::to_string(r), 4), r).ok());
  }
  // The limit counts from what is written so far. The 1000 entries take 12 bytes each, about 12000
  // in all, so 3000 more run out in the middle of the pages.
  fs.SetWriteLimit(fs.bytes_written() + 3000);
  Status full = builder->Finish(&index);
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error().Message(), "Error DBFNTX/1011  Write error: x.ntx");
  EXPECT_EQ(full.error().os_code, ENOSPC);
  EXPECT_FALSE(full.error().can_retry || full.error().can_default);

  // Dirty pages that cannot be written back at Close.
  fs.ClearFaults();
  // Builds x.ntx again after the failed attempt. This needs ClearFaults to have lifted the write
  // limit as well.
  ASSERT_TRUE(
      IndexBuilder::Start(fs, "x.ntx", {"k", 4, 0, false}, &builder).ok());
  ASSERT_TRUE(builder->Finish(&index).ok());
  ASSERT_TRUE(index->Insert("abcd", 1).ok());
  // Set after the Insert, which has left its change in the cache, so the failure first shows when
  // Close writes the page.
  fs.Inject({core::FaultOp::kWrite, "x.ntx", 1, -1, EIO});
  Status close = index->Close();
  ASSERT_FALSE(close.ok());
  EXPECT_EQ(close.error().subcode, 1011);
  EXPECT_EQ(close.error().os_code, EIO);

  // Changed pages written back early, to stay within the page cache, fail
  // in the operation that made room.
  fs.ClearFaults();
  ASSERT_TRUE(
      IndexBuilder::Start(fs, "y.ntx", {"k", 4, 0, false}, &builder).ok());
  ASSERT_TRUE(builder->Finish(&index).ok());
  // Lets go of the index before the same file is opened again with a small cache.
  index.reset();
  IndexOpenOptions tiny;
  tiny.cache_pages = 16;
  ASSERT_TRUE(OpenIndex(fs, "y.ntx", tiny, &index).ok());
  fs.Inject({core::FaultOp::kWrite, "y.ntx", 1, -1, ENOSPC});
  Status insert;
  std::uint32_t r = 1;
  // The upper bound just keeps the loop finite if no write ever fails. r is raised once more after
  // the failing insert.
  for (; r <= 100000 && insert.ok(); ++r) {
    insert = index->Insert(Key(std::to_string(r), 4), r);
  }
  ASSERT_FALSE(insert.ok());
  // More than 320 means that at least 319 inserts worked before a page had to be written to make
  // room in the cache of 16.
  EXPECT_GT(r, 16u * 20);  // some pages were made first
  EXPECT_EQ(insert.error().Message(), "Error DBFNTX/1011  Write error: y.ntx");
  EXPECT_EQ(insert.error().os_code, ENOSPC);

  // A failing read is corruption with the system's code.
  fs.ClearFaults();
  // Uses x.ntx from the steps above. The subcode is the same as for a damaged file; only os_code
  // tells that the read itself failed.
  fs.Inject({core::FaultOp::kRead, "x.ntx", 1, 1, EIO});
  Status read = IndexFile::Open(fs, "x.ntx", &index);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().subcode, 1012);
  EXPECT_EQ(read.error().os_code, EIO);
}

TEST(IndexFault, SpillFailureRemovesRunsAndReportsRunFile) {
  auto memory = core::NewMemoryFileSystem();
  core::FaultyFileSystem fs(*memory);
  IndexBuildOptions options;
  // The 1000 keys alone take 4000 bytes, so this budget overflows several times and writes runs
  // while entries are still being added.
  options.sort_memory_bytes = 1024;
  std::unique_ptr<IndexBuilder> builder;
  ASSERT_TRUE(
      StartIndexBuild(fs, "r.ntx", {"k", 4, 0, false}, options, &builder).ok());
  // Lets run0 to run2 be created and fails the fourth run.
  fs.Inject({core::FaultOp::kCreate, "r.ntx.run3", 1, 1, ENOSPC});
  Status status;
  for (std::uint32_t r = 1; r <= 1000 && status.ok(); ++r) {
    // The loop stops at whichever Add reports the failure; the error names the run file, not the
    // index.
    status = builder->Add(Key(std::to_string(r % 97), 4), r);
  }
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Message(),
            "Error DBFNTX/1006  Create error: r.ntx.run3");
  // The runs need to be gone once the builder is destroyed, though Finish was never called. The
  // check asks the memory file system directly, past the injected faults.
  builder.reset();
  for (const char* run : {"r.ntx.run0", "r.ntx.run1", "r.ntx.run2"}) {
    EXPECT_FALSE(memory->IsPlainFile(run)) << run;
  }
}

}  // namespace
}  // namespace tablestore
