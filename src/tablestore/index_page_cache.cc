/*
 * Keeps decoded key pages in slots that are found by page number through slot_of_page_ and ordered
 * by use in a doubly linked list of slot numbers. A miss in Get takes its bytes from Read, decodes
 * them into a slot and links that slot as newest. Append links a blank page that exists only in
 * memory until it is written. Neither evicts, so the number held may pass the capacity until Trim
 * runs. Trim and Flush both send changed pages through WriteBack, the one place where pages are
 * encoded and written.
 */
#include "tablestore/index_page_cache.h"

#include <algorithm>

#include "core/error_catalogue.h"

namespace tablestore::ntx {
namespace {

// Changed pages written back in one go when the oldest page is changed.
constexpr std::size_t kWriteBackBatch = 64;
// Pages read at a time for misses in file order, and how far after the
// page read last a miss may lie to count as one.
constexpr std::size_t kWindowPages = 64;
constexpr std::uint64_t kWindowGap = 8 * kPageSize;
// Largest file length in pages that 32-bit byte offsets reach.
constexpr std::uint64_t kMaxPages = (std::uint64_t{UINT32_MAX} + 1) / kPageSize;

}  // namespace

// The file and the path are kept as references, so both must outlive the cache. No page is read
// here.
PageCache::PageCache(core::File& file, const std::string& path,
                     const PageGeometry& geometry, std::size_t capacity,
                     std::uint64_t page_count)
    : file_(file),
      path_(path),
      geometry_(geometry),
      capacity_(capacity),
      page_count_(page_count),
      slot_of_page_(page_count, kNone) {}

// A page number beyond the table gives kNone, which lets Get reject the offset itself instead of
// indexing out of range.
int PageCache::SlotOf(std::uint32_t offset) const {
  std::uint64_t page = offset / kPageSize;
  return page < slot_of_page_.size() ? slot_of_page_[page] : kNone;
}

// Slots are allocated one by one, so growing slots_ never moves a page a caller points to. A
// reused slot still holds its former page: the caller must overwrite it, then enter it in
// slot_of_page_ and the list.
int PageCache::TakeSlot() {
  int slot;
  if (!free_slots_.empty()) {
    slot = free_slots_.back();
    free_slots_.pop_back();
  } else {
    slot = static_cast<int>(slots_.size());
    slots_.push_back(std::make_unique<Slot>());
    slots_.back()->page.Reset(geometry_);
  }
  ++held_;
  return slot;
}

void PageCache::Link(int slot) {
  Slot& s = *slots_[static_cast<std::size_t>(slot)];
  s.newer = kNone;
  s.older = newest_;
  if (newest_ != kNone) slots_[static_cast<std::size_t>(newest_)]->newer = slot;
  newest_ = slot;
  if (oldest_ == kNone) oldest_ = slot;
}

// The slot's own links are left stale; Link sets both again.
void PageCache::Unlink(int slot) {
  Slot& s = *slots_[static_cast<std::size_t>(slot)];
  if (s.newer != kNone) {
    slots_[static_cast<std::size_t>(s.newer)]->older = s.older;
  } else {
    newest_ = s.older;
  }
  if (s.older != kNone) {
    slots_[static_cast<std::size_t>(s.older)]->newer = s.newer;
  } else {
    oldest_ = s.newer;
  }
}

core::Status PageCache::Get(std::uint32_t offset, KeyPage** out) {
  int slot = SlotOf(offset);
  if (slot != kNone) {
    if (slot != newest_) {
      Unlink(slot);
      Link(slot);
    }
    *out = &slots_[static_cast<std::size_t>(slot)]->page;
    return core::Status();
  }
  // Offset 0 is the header page, never a key page. With 5 pages in the file, 1024 to 4096 in steps
  // of 1024 are accepted.
  if (offset == 0 || offset % kPageSize != 0 ||
      offset / kPageSize >= page_count_) {
    return core::Status::Fail(core::errors::CorruptIndex(path_));
  }
  std::uint8_t buffer[kPageSize];
  const std::uint8_t* bytes = nullptr;
  RETURN_IF_ERROR(Read(offset, buffer, &bytes));
  slot = TakeSlot();
  Slot& s = *slots_[static_cast<std::size_t>(slot)];
  core::Status status = DecodeKeyPage(
      geometry_, std::span<const std::uint8_t, kPageSize>(bytes, kPageSize),
      path_, &s.page);
  // The slot is not yet in the table or the list, so returning it to the free list undoes
  // everything.
  if (!status.ok()) {
    free_slots_.push_back(slot);
    --held_;
    return status;
  }
  s.offset = offset;
  s.dirty = false;
  slot_of_page_[offset / kPageSize] = slot;
  Link(slot);
  *out = &s.page;
  return core::Status();
}

core::Status PageCache::Read(std::uint32_t offset,
                             std::span<std::uint8_t, kPageSize> buffer,
                             const std::uint8_t** bytes) {
  // After a read at 2048, a miss at 10240 counts as in order and one at 11264 does not. Misses
  // served from the window also move last_read_, so a walk is still in order when it leaves the
  // window.
  const bool in_order =
      offset > last_read_ && offset - last_read_ <= kWindowGap;
  last_read_ = offset;
  // The window may hold old bytes of a page changed in memory. Get finds the held slot first, and
  // the write back that must precede dropping it empties the window.
  if (offset >= window_start_ &&
      offset + kPageSize <= window_start_ + window_size_) {
    *bytes = window_.data() + (offset - window_start_);
    return core::Status();
  }
  if (in_order) {
    window_.resize(kWindowPages * kPageSize);
    std::size_t read = 0;
    window_size_ = 0;
    if (file_.ReadAt(offset, window_, &read) == 0 && read >= kPageSize) {
      window_start_ = offset;
      // Near the end of the file the read may be short; only whole pages count, so 2500 bytes give
      // a window of 2048.
      window_size_ = read / kPageSize * kPageSize;
      *bytes = window_.data();
      return core::Status();
    }
  }
  std::size_t read = 0;
  if (int error = file_.ReadAt(offset, buffer, &read)) {
    return core::Status::Fail(core::errors::CorruptIndex(path_, error));
  }
  if (read != kPageSize)
    return core::Status::Fail(core::errors::CorruptIndex(path_));
  *bytes = buffer.data();
  return core::Status();
}

core::Status PageCache::Append(std::uint32_t* offset, KeyPage** out) {
  // The limit is 4194304 pages, whose last offset, 4294966272, still fits 32 bits.
  if (page_count_ >= kMaxPages)
    return core::Status::Fail(core::errors::Write(path_, 0));
  auto new_offset = static_cast<std::uint32_t>(page_count_ * kPageSize);
  ++page_count_;
  slot_of_page_.resize(page_count_, kNone);
  int slot = TakeSlot();
  Slot& s = *slots_[static_cast<std::size_t>(slot)];
  s.page.Reset(geometry_);
  s.offset = new_offset;
  s.dirty = true;
  slot_of_page_[new_offset / kPageSize] = slot;
  Link(slot);
  *offset = new_offset;
  *out = &s.page;
  return core::Status();
}

void PageCache::MarkDirty(std::uint32_t offset) {
  slots_[static_cast<std::size_t>(SlotOf(offset))]->dirty = true;
}

// Sorting by offset brings neighbours together: pages at 5120, 1024 and 2048 go out as one write
// of two pages and one of a single page.
core::Status PageCache::WriteBack(std::vector<int> slots) {
  std::sort(slots.begin(), slots.end(), [this](int a, int b) {
    return slots_[static_cast<std::size_t>(a)]->offset <
           slots_[static_cast<std::size_t>(b)]->offset;
  });
  window_size_ = 0;  // it may hold what is written now
  std::vector<std::uint8_t> buffer;
  std::size_t i = 0;
  while (i < slots.size()) {
    // A run of adjacent pages goes out in one write.
    std::uint32_t start = slots_[static_cast<std::size_t>(slots[i])]->offset;
    std::size_t j = i;
    buffer.clear();
    while (j < slots.size() && j - i < kWriteBackBatch &&
           slots_[static_cast<std::size_t>(slots[j])]->offset ==
               start + (j - i) * kPageSize) {
      buffer.resize(buffer.size() + kPageSize);
      EncodeKeyPage(geometry_, slots_[static_cast<std::size_t>(slots[j])]->page,
                    std::span<std::uint8_t, kPageSize>(
                        buffer.data() + buffer.size() - kPageSize, kPageSize));
      ++j;
    }
    if (int error = file_.WriteAt(start, buffer)) {
      return core::Status::Fail(core::errors::Write(path_, error));
    }
    // Marked unchanged only once the write has succeeded, so after an error the pages of the
    // failed run and later ones stay dirty.
    for (std::size_t k = i; k < j; ++k) {
      slots_[static_cast<std::size_t>(slots[k])]->dirty = false;
    }
    i = j;
  }
  return core::Status();
}

core::Status PageCache::Trim() {
  while (held_ > capacity_) {
    int victim = oldest_;
    if (slots_[static_cast<std::size_t>(victim)]->dirty) {
      // Write back the oldest changed pages together: they are likely to
      // be dropped next, and neighbours in the file go out in one write.
      std::vector<int> batch;
      for (int slot = victim; slot != kNone && batch.size() < kWriteBackBatch;
           slot = slots_[static_cast<std::size_t>(slot)]->newer) {
        if (slots_[static_cast<std::size_t>(slot)]->dirty) {
          batch.push_back(slot);
        }
      }
      // On failure the victim is still linked and dirty, so its changes are kept.
      RETURN_IF_ERROR(WriteBack(std::move(batch)));
    }
    Unlink(victim);
    slot_of_page_[slots_[static_cast<std::size_t>(victim)]->offset /
                  kPageSize] = kNone;
    free_slots_.push_back(victim);
    --held_;
  }
  return core::Status();
}

// Pages stay held afterwards. The file itself is flushed even when no page was dirty.
core::Status PageCache::Flush() {
  std::vector<int> dirty;
  for (int slot = oldest_; slot != kNone;
       slot = slots_[static_cast<std::size_t>(slot)]->newer) {
    if (slots_[static_cast<std::size_t>(slot)]->dirty) dirty.push_back(slot);
  }
  RETURN_IF_ERROR(WriteBack(std::move(dirty)));
  if (int error = file_.Flush()) {
    return core::Status::Fail(core::errors::Write(path_, error));
  }
  return core::Status();
}

}  // namespace tablestore::ntx
