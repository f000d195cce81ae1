// The open index: a B-tree over cached key pages. Entries live in inner
// pages as well as in leaves. Splits, borrows and merges keep every page
// but the root at least M div 2 full; nothing relies on that, so pages
// another writer left emptier are fine. Pages are decoded into key order
// when loaded and written back with fresh, ascending slot offsets.
#include "tablestore/index_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/error_catalogue.h"
#include "tablestore/index_format.h"
#include "tablestore/index_internal.h"
#include "tablestore/index_page_cache.h"
#include "tablestore/index_page_ops.h"

namespace tablestore {
namespace {

using ntx::KeyPage;
using ntx::kPageSize;

// Deeper than any tree a 4 GiB file can hold with two keys per page; a
// longer descent means a cycle among the pages.
constexpr int kMaxHeight = 40;
constexpr std::size_t kMinCachePages = 16;

class NtxFile final : public IndexFile {
 public:
  NtxFile(std::string path, std::unique_ptr<core::File> file,
          const ntx::Header& header, std::uint64_t page_count,
          std::size_t cache_pages)
      : path_(std::move(path)),
        file_(std::move(file)),
        header_(header),
        geometry_{header.key_length, header.max_keys},
        ops_(header.key_length),
        cache_(*file_, path_, geometry_, std::max(cache_pages, kMinCachePages),
               page_count) {
    info_.expression = header.expression;
    info_.key_length = header.key_length;
    info_.key_decimals = header.key_decimals;
    info_.unique = header.unique;
  }

  // Finds the height along the leftmost path.
  Status Init() {
    std::uint32_t offset = header_.root;
    for (int depth = 0;; ++depth) {
      if (depth >= kMaxHeight)
        return Status::Fail(core::errors::CorruptIndex(path_));
      KeyPage* page;
      RETURN_IF_ERROR(Get(offset, &page));
      if (page->count == 0 && !page->is_leaf())
        return Status::Fail(core::errors::CorruptIndex(path_));
      if (page->is_leaf()) {
        height_ = depth + 1;
        break;
      }
      offset = page->child[0];
    }
    return Trim();
  }

  const IndexHeaderInfo& info() const override { return info_; }
  const std::string& path() const override { return path_; }

  Status Insert(std::string_view key, std::uint32_t record) override;
  Status Remove(std::string_view key, std::uint32_t record) override;
  Status First(IndexEntry* entry, bool* found) override;
  Status Seek(std::string_view prefix, IndexEntry* entry, bool* found) override;
  Status Next(const IndexEntry& current, IndexEntry* entry,
              bool* found) override;
  Status Close() override;

 private:
  // One step of a path from the root: the page and, above the last step,
  // the child taken; on the last step, the entry.
  struct Level {
    std::uint32_t offset;
    int pos;
  };
  using Path = std::vector<Level>;

  // --- pages ---
  Status Get(std::uint32_t offset, KeyPage** out) {
    return cache_.Get(offset, out);
  }
  // Get, checking that the page sits where it should in the tree: leaves
  // exactly at the bottom, and no empty page but an empty root leaf.
  Status Fetch(std::uint32_t offset, int depth, KeyPage** out);
  void MarkDirty(std::uint32_t offset) { cache_.MarkDirty(offset); }
  Status NewPage(std::uint32_t* offset, KeyPage** out);
  void FreePage(std::uint32_t offset, KeyPage* page);
  // Called at the end of every operation, never within one, so that no
  // page in use is dropped.
  Status Trim() { return cache_.Trim(); }

  // --- searching ---
  int Compare(const std::uint8_t* a, const std::uint8_t* b,
              std::size_t n) const {
    // An empty prefix may come with no storage at all.
    return n == 0 ? 0 : std::memcmp(a, b, n);
  }
  // The first entry whose first n key bytes are >= (or, with `upper`, >)
  // the n bytes of `key`.
  Status FindBound(const std::uint8_t* key, std::size_t n, bool upper,
                   Path* path, bool* found);
  // The entry (key, record), wherever it is among equal keys.
  Status FindExact(const std::uint8_t* key, std::uint32_t record, Path* path,
                   bool* found);
  // Moves the path to the next entry in key order.
  Status Advance(Path* path, bool* found);
  // Hands out the entry under the cursor when found, keeping the cursor
  // for the next call of Next.
  Status Settle(bool found, IndexEntry* entry);

  // --- changes ---
  // A damaged file may name one page twice on a path or as a sibling;
  // changing such a page twice would break the page apart, so it is
  // refused as corruption first.
  static bool Distinct(const Path& path, std::uint32_t extra = 0) {
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (path[i].offset == extra) return false;
      for (std::size_t j = i + 1; j < path.size(); ++j) {
        if (path[i].offset == path[j].offset) return false;
      }
    }
    return true;
  }
  Status SplitUpward(std::vector<KeyPage*>& pages, Path& path, int depth);
  Status FixUnderflow(std::vector<KeyPage*>& pages, Path& path, int depth);
  void Changed() {
    header_dirty_ = true;
    ++change_count_;
  }

  const std::uint8_t* Bytes(std::string_view s) const {
    return reinterpret_cast<const std::uint8_t*>(s.data());
  }

  std::string path_;
  std::unique_ptr<core::File> file_;
  ntx::Header header_;
  ntx::PageGeometry geometry_;
  ntx::PageOps ops_;
  IndexHeaderInfo info_;
  int height_ = 1;
  bool header_dirty_ = false;
  std::uint64_t change_count_ = 0;

  ntx::PageCache cache_;
  // Scratch for Insert and Remove, kept to spare allocations.
  Path work_path_;
  std::vector<KeyPage*> work_pages_;

  // The last position handed out, so that Next need not search again;
  // valid while cursor_set_ and no change has happened since.
  Path cursor_;
  bool cursor_set_ = false;
  std::uint64_t cursor_change_count_ = 0;
  IndexEntry cursor_entry_;
};

Status NtxFile::Fetch(std::uint32_t offset, int depth, KeyPage** out) {
  if (depth >= height_) return Status::Fail(core::errors::CorruptIndex(path_));
  RETURN_IF_ERROR(Get(offset, out));
  const KeyPage& page = **out;
  if (page.is_leaf() != (depth == height_ - 1))
    return Status::Fail(core::errors::CorruptIndex(path_));
  if (page.count == 0 && depth > 0)
    return Status::Fail(core::errors::CorruptIndex(path_));
  return Status();
}

Status NtxFile::NewPage(std::uint32_t* offset, KeyPage** out) {
  if (header_.free_list != 0) {
    std::uint32_t free_offset = header_.free_list;
    KeyPage* page;
    RETURN_IF_ERROR(Get(free_offset, &page));
    // A page in use on the free list (a loop) would be handed out twice.
    if (page->count != 0 || free_offset == header_.root) {
      return Status::Fail(core::errors::CorruptIndex(path_));
    }
    header_.free_list = page->child[0];
    page->Reset(geometry_);
    MarkDirty(free_offset);
    *offset = free_offset;
    *out = page;
    return Status();
  }
  return cache_.Append(offset, out);
}

void NtxFile::FreePage(std::uint32_t offset, KeyPage* page) {
  page->Reset(geometry_);
  page->child[0] = header_.free_list;
  header_.free_list = offset;
  MarkDirty(offset);
}

Status NtxFile::FindBound(const std::uint8_t* key, std::size_t n, bool upper,
                          Path* path, bool* found) {
  path->clear();
  int candidate = -1;
  std::uint32_t offset = header_.root;
  for (int depth = 0;; ++depth) {
    KeyPage* page;
    RETURN_IF_ERROR(Fetch(offset, depth, &page));
    int lo = 0, hi = page->count;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      int c = Compare(ops_.Key(*page, mid), key, n);
      if (c < 0 || (upper && c == 0)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    path->push_back({offset, lo});
    if (lo < page->count) candidate = depth;
    if (page->is_leaf()) break;
    offset = page->child[static_cast<std::size_t>(lo)];
  }
  *found = candidate >= 0;
  path->resize(static_cast<std::size_t>(candidate + 1));
  return Status();
}

Status NtxFile::FindExact(const std::uint8_t* key, std::uint32_t record,
                          Path* path, bool* found) {
  std::size_t n = ops_.key_length();
  // Equal keys are usually in ascending record order; search by
  // (key, record) first.
  path->clear();
  std::uint32_t offset = header_.root;
  for (int depth = 0;; ++depth) {
    KeyPage* page;
    RETURN_IF_ERROR(Fetch(offset, depth, &page));
    int lo = 0, hi = page->count;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      int c = Compare(ops_.Key(*page, mid), key, n);
      if (c < 0 ||
          (c == 0 && page->record[static_cast<std::size_t>(mid)] < record)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    path->push_back({offset, lo});
    if (lo < page->count && Compare(ops_.Key(*page, lo), key, n) == 0 &&
        page->record[static_cast<std::size_t>(lo)] == record) {
      *found = true;
      return Status();
    }
    if (page->is_leaf()) break;
    offset = page->child[static_cast<std::size_t>(lo)];
  }
  // Records inserted after equal keys may stand out of record order: walk
  // the run of equal keys.
  RETURN_IF_ERROR(FindBound(key, n, false, path, found));
  while (*found) {
    const Level& level = path->back();
    KeyPage* page;
    RETURN_IF_ERROR(Get(level.offset, &page));
    if (Compare(ops_.Key(*page, level.pos), key, n) != 0) break;
    if (page->record[static_cast<std::size_t>(level.pos)] == record) {
      return Status();
    }
    RETURN_IF_ERROR(Advance(path, found));
  }
  *found = false;
  return Status();
}

Status NtxFile::Advance(Path* path, bool* found) {
  *found = false;
  if (path->empty()) return Status();
  int depth = static_cast<int>(path->size()) - 1;
  KeyPage* page;
  RETURN_IF_ERROR(Fetch(path->back().offset, depth, &page));
  if (!page->is_leaf()) {
    // The next entry is the leftmost of the subtree right of this one.
    int pos = ++path->back().pos;
    std::uint32_t offset = page->child[static_cast<std::size_t>(pos)];
    for (;;) {
      ++depth;
      RETURN_IF_ERROR(Fetch(offset, depth, &page));
      path->push_back({offset, 0});
      if (page->is_leaf()) break;
      offset = page->child[0];
    }
    *found = true;
    return Status();
  }
  if (++path->back().pos < page->count) {
    *found = true;
    return Status();
  }
  // Up to the first ancestor that has an entry right of the child taken.
  path->pop_back();
  while (!path->empty()) {
    depth = static_cast<int>(path->size()) - 1;
    RETURN_IF_ERROR(Fetch(path->back().offset, depth, &page));
    if (path->back().pos < page->count) {
      *found = true;
      return Status();
    }
    path->pop_back();
  }
  return Status();
}

Status NtxFile::Settle(bool found, IndexEntry* entry) {
  if (found) {
    const Level& level = cursor_.back();
    KeyPage* page;
    RETURN_IF_ERROR(Get(level.offset, &page));
    entry->key.assign(reinterpret_cast<const char*>(ops_.Key(*page, level.pos)),
                      ops_.key_length());
    entry->record = page->record[static_cast<std::size_t>(level.pos)];
    cursor_entry_.key = entry->key;
    cursor_entry_.record = entry->record;
    cursor_change_count_ = change_count_;
    cursor_set_ = true;
  }
  return Trim();
}

Status NtxFile::First(IndexEntry* entry, bool* found) {
  return Seek(std::string_view(), entry, found);
}

Status NtxFile::Seek(std::string_view prefix, IndexEntry* entry, bool* found) {
  std::size_t n = std::min(prefix.size(), ops_.key_length());
  cursor_set_ = false;
  RETURN_IF_ERROR(FindBound(Bytes(prefix), n, false, &cursor_, found));
  if (*found) {
    const Level& level = cursor_.back();
    KeyPage* page;
    RETURN_IF_ERROR(Get(level.offset, &page));
    if (Compare(ops_.Key(*page, level.pos), Bytes(prefix), n) != 0) {
      *found = false;
    }
  }
  return Settle(*found, entry);
}

Status NtxFile::Next(const IndexEntry& current, IndexEntry* entry,
                     bool* found) {
  if (current.key.size() != ops_.key_length()) {
    return Status::Fail(core::errors::KeyWidth());
  }
  bool from_cursor = cursor_set_ && cursor_change_count_ == change_count_ &&
                     cursor_entry_.record == current.record &&
                     cursor_entry_.key == current.key;
  cursor_set_ = false;
  if (from_cursor) {
    RETURN_IF_ERROR(Advance(&cursor_, found));
  } else {
    RETURN_IF_ERROR(
        FindExact(Bytes(current.key), current.record, &cursor_, found));
    if (*found) {
      RETURN_IF_ERROR(Advance(&cursor_, found));
    } else {
      RETURN_IF_ERROR(FindBound(Bytes(current.key), ops_.key_length(), true,
                                &cursor_, found));
    }
  }
  return Settle(*found, entry);
}

Status NtxFile::Insert(std::string_view key_text, std::uint32_t record) {
  if (key_text.size() != ops_.key_length())
    return Status::Fail(core::errors::KeyWidth());
  const std::uint8_t* key = Bytes(key_text);
  std::size_t n = ops_.key_length();
  // Descend to the leaf position after every equal key, noting the entry
  // just before that position: an equal one means a duplicate.
  Path& path = work_path_;
  std::vector<KeyPage*>& pages = work_pages_;
  path.clear();
  pages.clear();
  const std::uint8_t* before = nullptr;
  std::uint32_t offset = header_.root;
  for (int depth = 0;; ++depth) {
    KeyPage* page;
    RETURN_IF_ERROR(Fetch(offset, depth, &page));
    int lo = 0, hi = page->count;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (Compare(ops_.Key(*page, mid), key, n) <= 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    path.push_back({offset, lo});
    pages.push_back(page);
    if (lo > 0) before = ops_.Key(*page, lo - 1);
    if (page->is_leaf()) break;
    offset = page->child[static_cast<std::size_t>(lo)];
  }
  if (header_.unique && before != nullptr && Compare(before, key, n) == 0) {
    return Trim();
  }
  if (!Distinct(path)) return Status::Fail(core::errors::CorruptIndex(path_));
  ops_.InsertRight(*pages.back(), path.back().pos, key, record, 0);
  MarkDirty(path.back().offset);
  Changed();
  RETURN_IF_ERROR(SplitUpward(pages, path, static_cast<int>(pages.size()) - 1));
  return Trim();
}

Status NtxFile::SplitUpward(std::vector<KeyPage*>& pages, Path& path,
                            int depth) {
  int max_keys = header_.max_keys;
  std::vector<std::uint8_t> median(ops_.key_length());
  for (; pages[static_cast<std::size_t>(depth)]->count > max_keys; --depth) {
    auto d = static_cast<std::size_t>(depth);
    KeyPage* left = pages[d];
    std::uint32_t right_offset;
    KeyPage* right;
    RETURN_IF_ERROR(NewPage(&right_offset, &right));
    // M + 1 entries: the lower half stays, the middle one goes up, the
    // upper half moves to the new right page.
    int mid = left->count / 2;
    int moved = left->count - mid - 1;
    for (int i = 0; i < moved; ++i) {
      ops_.SetEntry(*right, i, ops_.Key(*left, mid + 1 + i),
                    left->record[static_cast<std::size_t>(mid + 1 + i)]);
    }
    for (int i = 0; i <= moved; ++i) {
      right->child[static_cast<std::size_t>(i)] =
          left->child[static_cast<std::size_t>(mid + 1 + i)];
    }
    right->count = moved;
    std::memcpy(median.data(), ops_.Key(*left, mid), median.size());
    std::uint32_t median_record = left->record[static_cast<std::size_t>(mid)];
    left->count = mid;
    MarkDirty(path[d].offset);
    if (depth == 0) {
      std::uint32_t root_offset;
      KeyPage* root;
      RETURN_IF_ERROR(NewPage(&root_offset, &root));
      root->child[0] = path[0].offset;
      ops_.InsertRight(*root, 0, median.data(), median_record, right_offset);
      header_.root = root_offset;
      ++height_;
      return Status();
    }
    KeyPage* parent = pages[d - 1];
    ops_.InsertRight(*parent, path[d - 1].pos, median.data(), median_record,
                     right_offset);
    MarkDirty(path[d - 1].offset);
  }
  return Status();
}

Status NtxFile::Remove(std::string_view key_text, std::uint32_t record) {
  if (key_text.size() != ops_.key_length())
    return Status::Fail(core::errors::KeyWidth());
  Path& path = work_path_;
  std::vector<KeyPage*>& pages = work_pages_;
  bool found;
  RETURN_IF_ERROR(FindExact(Bytes(key_text), record, &path, &found));
  if (!found) return Trim();
  pages.clear();
  for (std::size_t d = 0; d < path.size(); ++d) {
    KeyPage* page;
    RETURN_IF_ERROR(Fetch(path[d].offset, static_cast<int>(d), &page));
    pages.push_back(page);
  }
  Changed();
  KeyPage* holder = pages.back();
  std::uint32_t holder_offset = path.back().offset;
  int pos = path.back().pos;
  if (!holder->is_leaf()) {
    // Replace the entry by its predecessor, the last entry of the rightmost
    // leaf of its left subtree, and remove that one from its leaf.
    std::uint32_t offset = holder->child[static_cast<std::size_t>(pos)];
    for (;;) {
      int depth = static_cast<int>(path.size());
      KeyPage* page;
      RETURN_IF_ERROR(Fetch(offset, depth, &page));
      pages.push_back(page);
      if (page->is_leaf()) {
        path.push_back({offset, page->count - 1});
        break;
      }
      path.push_back({offset, page->count});
      offset = page->child[static_cast<std::size_t>(page->count)];
    }
    KeyPage* leaf = pages.back();
    if (!Distinct(path)) return Status::Fail(core::errors::CorruptIndex(path_));
    int last = leaf->count - 1;
    ops_.SetEntry(*holder, pos, ops_.Key(*leaf, last),
                  leaf->record[static_cast<std::size_t>(last)]);
    MarkDirty(holder_offset);
  }
  if (!Distinct(path)) return Status::Fail(core::errors::CorruptIndex(path_));
  ops_.RemoveRight(*pages.back(), path.back().pos);
  MarkDirty(path.back().offset);
  RETURN_IF_ERROR(FixUnderflow(pages, path, static_cast<int>(path.size()) - 1));
  return Trim();
}

Status NtxFile::FixUnderflow(std::vector<KeyPage*>& pages, Path& path,
                             int depth) {
  int half = header_.max_keys / 2;
  for (; depth > 0; --depth) {
    auto d = static_cast<std::size_t>(depth);
    KeyPage* page = pages[d];
    if (page->count >= half) return Status();
    KeyPage* parent = pages[d - 1];
    int ci = path[d - 1].pos;
    std::uint32_t page_offset = path[d].offset;
    std::uint32_t parent_offset = path[d - 1].offset;
    KeyPage* left = nullptr;
    KeyPage* right = nullptr;
    std::uint32_t left_offset = 0, right_offset = 0;
    if (ci > 0) {
      left_offset = parent->child[static_cast<std::size_t>(ci - 1)];
      RETURN_IF_ERROR(Fetch(left_offset, depth, &left));
    }
    if (ci < parent->count) {
      right_offset = parent->child[static_cast<std::size_t>(ci + 1)];
      RETURN_IF_ERROR(Fetch(right_offset, depth, &right));
    }
    if ((left != nullptr && !Distinct(path, left_offset)) ||
        (right != nullptr && !Distinct(path, right_offset)) ||
        (left != nullptr && left_offset == right_offset)) {
      return Status::Fail(core::errors::CorruptIndex(path_));
    }
    if (left != nullptr && left->count > half) {
      // The separator comes down in front; the left page's last entry
      // goes up in its place.
      int last = left->count - 1;
      ops_.InsertLeft(*page, 0, ops_.Key(*parent, ci - 1),
                      parent->record[static_cast<std::size_t>(ci - 1)],
                      left->child[static_cast<std::size_t>(left->count)]);
      ops_.SetEntry(*parent, ci - 1, ops_.Key(*left, last),
                    left->record[static_cast<std::size_t>(last)]);
      left->count = last;
      MarkDirty(left_offset);
      MarkDirty(page_offset);
      MarkDirty(parent_offset);
      return Status();
    }
    if (right != nullptr && right->count > half) {
      ops_.InsertRight(*page, page->count, ops_.Key(*parent, ci),
                       parent->record[static_cast<std::size_t>(ci)],
                       right->child[0]);
      ops_.SetEntry(*parent, ci, ops_.Key(*right, 0), right->record[0]);
      ops_.RemoveLeft(*right, 0);
      MarkDirty(right_offset);
      MarkDirty(page_offset);
      MarkDirty(parent_offset);
      return Status();
    }
    // Merge with a sibling: left + separator + right fit one page, since
    // one holds fewer than M div 2 entries and the other at most M div 2.
    int sep = left != nullptr ? ci - 1 : ci;
    KeyPage* into = left != nullptr ? left : page;
    KeyPage* from = left != nullptr ? page : right;
    std::uint32_t into_offset = left != nullptr ? left_offset : page_offset;
    std::uint32_t from_offset = left != nullptr ? page_offset : right_offset;
    if (from == nullptr) return Status::Fail(core::errors::CorruptIndex(path_));
    ops_.InsertRight(*into, into->count, ops_.Key(*parent, sep),
                     parent->record[static_cast<std::size_t>(sep)],
                     from->child[0]);
    for (int i = 0; i < from->count; ++i) {
      ops_.InsertRight(*into, into->count, ops_.Key(*from, i),
                       from->record[static_cast<std::size_t>(i)],
                       from->child[static_cast<std::size_t>(i + 1)]);
    }
    ops_.RemoveRight(*parent, sep);
    MarkDirty(into_offset);
    MarkDirty(parent_offset);
    FreePage(from_offset, from);
  }
  // The root: an inner root left without entries hands the tree to its
  // only child.
  KeyPage* root = pages[0];
  if (root->count == 0 && !root->is_leaf()) {
    std::uint32_t old_root = header_.root;
    header_.root = root->child[0];
    --height_;
    FreePage(old_root, root);
  }
  return Status();
}

Status NtxFile::Close() {
  RETURN_IF_ERROR(cache_.Flush());
  if (!header_dirty_) return Status();
  ++header_.version;
  std::uint8_t buffer[kPageSize];
  ntx::EncodeHeader(header_, std::span(buffer));
  if (int error = file_->WriteAt(0, buffer)) {
    return Status::Fail(core::errors::Write(path_, error));
  }
  header_dirty_ = false;
  return Status();
}

}  // namespace

Status OpenIndexOnFile(const std::string& path,
                       std::unique_ptr<core::File> file,
                       const IndexOpenOptions& options,
                       std::unique_ptr<IndexFile>* out) {
  std::uint64_t size = 0;
  if (int error = file->Size(&size))
    return Status::Fail(core::errors::CorruptIndex(path, error));
  if (size < 2 * kPageSize || size % kPageSize != 0 ||
      size > std::uint64_t{UINT32_MAX} + 1) {
    return Status::Fail(core::errors::CorruptIndex(path));
  }
  std::uint8_t buffer[kPageSize];
  std::size_t read = 0;
  if (int error = file->ReadAt(0, buffer, &read)) {
    return Status::Fail(core::errors::CorruptIndex(path, error));
  }
  if (read != kPageSize) return Status::Fail(core::errors::CorruptIndex(path));
  ntx::Header header;
  RETURN_IF_ERROR(ntx::DecodeHeader(std::span(buffer), path, &header));
  auto index = std::make_unique<NtxFile>(path, std::move(file), header,
                                         size / kPageSize, options.cache_pages);
  RETURN_IF_ERROR(index->Init());
  *out = std::move(index);
  return Status();
}

Status OpenIndex(core::FileSystem& fs, const std::string& path,
                 const IndexOpenOptions& options,
                 std::unique_ptr<IndexFile>* out) {
  std::unique_ptr<core::File> file;
  if (int error = fs.Open(path, core::OpenMode::kReadWriteExclusive, &file)) {
    return Status::Fail(core::errors::IndexOpen(path, error));
  }
  return OpenIndexOnFile(path, std::move(file), options, out);
}

Status IndexFile::Open(core::FileSystem& fs, const std::string& path,
                       std::unique_ptr<IndexFile>* out) {
  return OpenIndex(fs, path, IndexOpenOptions(), out);
}

}  // namespace tablestore
