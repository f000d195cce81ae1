// The pages of one open index file held in memory, decoded, up to a fixed
// number. Least recently used pages are dropped first; a changed page is
// written back before it is dropped (together with other changed pages near
// the end of the recency list, in one write per run of adjacent pages) and
// at Flush. Dropping happens only in Trim, which the index calls between
// operations, so page pointers stay valid for the length of one operation.
//
// Pages missed in file order, each a few pages after the one missed before
// (a walk or a run of seeks along the leaves of a tree built bottom-up),
// are read kWindowPages at a time into a window of file bytes, and later
// misses inside it are taken from there: one read instead of one per page.
// Any write back drops the window. A window that cannot be read whole
// falls back to the page alone, so that a page fails only as its own read.
#ifndef AFFILNET_TABLESTORE_INDEX_PAGE_CACHE_H_
#define AFFILNET_TABLESTORE_INDEX_PAGE_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/status.h"
#include "tablestore/index_format.h"

namespace tablestore::ntx {

class PageCache {
 public:
  // `page_count` is the file length in pages, header page included.
  PageCache(core::File& file, const std::string& path,
            const PageGeometry& geometry, std::size_t capacity,
            std::uint64_t page_count);
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;

  // The key page at `offset`, read and checked when not held. A page
  // offset outside the file or a page that does not decode is DBFNTX/1012.
  core::Status Get(std::uint32_t offset, KeyPage** out);
  // A new blank page after the last one; fails when the file would grow
  // past what 32-bit offsets reach.
  core::Status Append(std::uint32_t* offset, KeyPage** out);
  // REQUIRES: the page is held (got or appended since the last Trim).
  void MarkDirty(std::uint32_t offset);
  // Writes back and drops pages above the capacity.
  core::Status Trim();
  // Writes back every changed page.
  core::Status Flush();

 private:
  struct Slot {
    KeyPage page;
    std::uint32_t offset = 0;
    bool dirty = false;
    int newer = -1;  // recency list, by slot number
    int older = -1;
  };
  static constexpr int kNone = -1;

  int TakeSlot();
  void Link(int slot);  // as the most recent
  void Unlink(int slot);
  int SlotOf(std::uint32_t offset) const;
  core::Status WriteBack(std::vector<int> slots);
  // The bytes of the page at `offset`: from the window, or read (into the
  // window, or into *buffer).
  core::Status Read(std::uint32_t offset,
                    std::span<std::uint8_t, kPageSize> buffer,
                    const std::uint8_t** bytes);

  core::File& file_;
  const std::string& path_;
  PageGeometry geometry_;
  std::size_t capacity_;
  std::uint64_t page_count_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<int> free_slots_;
  std::size_t held_ = 0;
  // Slot of each page of the file, by page number; kNone when not held.
  // Four bytes per page of the file, so lookups cost no hashing.
  std::vector<int> slot_of_page_;
  int newest_ = kNone;
  int oldest_ = kNone;
  std::vector<std::uint8_t> window_;
  std::uint64_t window_start_ = 0;
  std::size_t window_size_ = 0;  // whole pages held; 0: none
  std::uint64_t last_read_ = 0;  // offset of the page read last
};

}  // namespace tablestore::ntx

#endif  // AFFILNET_TABLESTORE_INDEX_PAGE_CACHE_H_
