// Sorting of index entries for a build: a stable sort by key (equal keys
// keep the order they were added in) within a memory budget. When the
// entries outgrow the budget, each full batch is sorted and spilled as a run
// file beside the index, and the runs are merged at the end; the run files
// are removed when the sorter goes away. After the first run, batches of
// half the budget are sorted on a helper thread while the next is filled.
//
// Run file: the entries of one batch in sorted order, each the length of
// the key without its trailing blanks (2 bytes), those key bytes, and the
// record number (4 bytes); integers little-endian. Reading puts the blanks
// back, so the entries come out at the key length.
#ifndef AFFILNET_TABLESTORE_INDEX_SORT_H_
#define AFFILNET_TABLESTORE_INDEX_SORT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/file_system.h"
#include "core/mapped_allocator.h"
#include "core/status.h"

namespace tablestore::ntx {

// A stream of entries in key order.
class EntrySource {
 public:
  virtual ~EntrySource() = default;
  // Sets *key (key length bytes, valid until the next call) and *record.
  // REQUIRES: fewer calls than the count the source was made with.
  virtual core::Status Next(const std::uint8_t** key,
                            std::uint32_t* record) = 0;
};

class MergeSource;

class EntrySorter {
 public:
  // Run files are named `run_prefix` followed by a number. At most
  // `merge_width` runs are merged at once (each open with a 64 KiB buffer);
  // more are merged in several passes.
  EntrySorter(core::FileSystem& fs, std::string run_prefix, int key_length,
              std::size_t memory_bytes, std::size_t merge_width);
  ~EntrySorter();
  EntrySorter(const EntrySorter&) = delete;
  EntrySorter& operator=(const EntrySorter&) = delete;

  // REQUIRES: `key` has key length bytes.
  core::Status Add(const std::uint8_t* key, std::uint32_t record);
  // Ends the input. *out gives the entries in order, with `unique` only the
  // first of each run of equal keys; *count is how many it gives.
  core::Status Finish(bool unique, std::unique_ptr<EntrySource>* out,
                      std::uint64_t* count);

  // Removes the run files and frees the entries; the source handed out by
  // Finish must be gone.
  void Clear();

 private:
  struct SortItem {
    // Key bytes 0-7 and 8-15, big-endian: most compares need no more.
    std::uint64_t head;
    std::uint64_t next;
    std::uint32_t index;   // position in the store: the tie-breaker
    std::uint32_t length;  // key bytes before its trailing blanks
  };
  // A stretch of the store's entries: one batch.
  struct Batch {
    std::size_t begin = 0;
    std::size_t count = 0;
  };
  // The order of sort items: by key, then by position.
  struct ItemLess {
    const std::uint8_t* keys;
    std::size_t key_length;
    bool operator()(const SortItem& a, const SortItem& b) const;
  };
  ItemLess Less() const;
  std::size_t BytesPerEntry() const;
  void SortBatch(Batch batch);
  // Sorts the two halves of `batch` each on its own, at once on two
  // threads when it is large; returns the second half.
  Batch SortInTwo(Batch batch);
  core::Status SpillBatch();
  // Writes `batch`, sorted, as the next run.
  core::Status WriteRun(Batch batch);
  // Waits for the batch being sorted, if any, and writes its run.
  core::Status FinishSorting();
  std::string RunName(std::size_t n) const;
  core::Status OpenMerge(const std::vector<std::string>& names, bool unique,
                         std::unique_ptr<MergeSource>* out);
  // Merges the runs `names` into a new run, named in *merged, dropping
  // repeated keys when `unique`; *written is its entry count.
  core::Status MergeRuns(const std::vector<std::string>& names, bool unique,
                         std::string* merged, std::uint64_t* written);

  core::FileSystem& fs_;
  std::string run_prefix_;
  std::size_t key_length_;
  std::size_t memory_bytes_;
  std::size_t merge_width_;
  // The store: every entry's key, record number and sort item, room for
  // the whole budget, taken as it is first needed and never moved.
  std::size_t capacity_ = 0;  // entries it has room for
  core::MappedVector<std::uint8_t> keys_;
  core::MappedVector<std::uint32_t> records_;
  core::MappedVector<SortItem> order_;
  Batch filling_;  // entries being added
  Batch sorting_;  // being sorted on sort_thread_, while it runs
  std::thread sort_thread_;
  std::vector<std::string> runs_;  // names of the spilled runs, in order
  std::size_t run_names_used_ = 0;
  std::uint64_t spilled_entries_ = 0;
};

}  // namespace tablestore::ntx

#endif  // AFFILNET_TABLESTORE_INDEX_SORT_H_
