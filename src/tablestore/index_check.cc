/*
 * Checks an index file in stages: the length and header page, then the tree in key order, then the
 * free list, and last a sweep for pages that neither pass reached. Both passes share one set of
 * seen pages, so a loop or a page with two owners is caught on the second visit. Damage is noted
 * as text and the tree walk goes on past it; one noted problem is enough to fail the check.
 */
#include "tablestore/index_check.h"

#include <cstring>

#include "core/error_catalogue.h"
#include "tablestore/index_format.h"
#include "tablestore/index_page_ops.h"

namespace tablestore {
namespace {

using ntx::KeyPage;
using ntx::kPageSize;

// Bounds the recursion of Walk: depths 0 to 39 are read, depth 40 is reported.
constexpr int kMaxHeight = 40;

class Checker {
 public:
  Checker(core::File& file, const std::string& path, std::uint64_t pages,
          const ntx::Header& header, const IndexCheckOptions& options,
          IndexCheckResult* result)
      : file_(file),
        path_(path),
        header_(header),
        geometry_{header.key_length, header.max_keys},
        ops_(header.key_length),
        options_(options),
        result_(result),
        seen_(pages, false),
        last_key_(static_cast<std::size_t>(header.key_length)) {}

  void Run() {
    int leaf_depth = -1;
    Walk(header_.root, 0, &leaf_depth);
    // A root leaf has depth 0 and gives height 1; when no leaf could be read, -1 gives height 0.
    result_->height = leaf_depth + 1;
    std::uint32_t offset = header_.free_list;
    while (offset != 0) {
      KeyPage page;
      // A list that loops ends here, since Load refuses a page already seen.
      if (!Load(offset, "free list", &page)) break;
      ++result_->free_pages;
      if (page.count != 0) Problem("free page in use", offset);
      offset = page.child[0];
    }
    // Must follow both passes. Page 0 is the header and is skipped. Pages below one that failed to
    // load were not walked, so they can be reported here too.
    for (std::size_t i = 1; i < seen_.size(); ++i) {
      if (!seen_[i])
        Problem("page neither in the tree nor free", i * kPageSize);
    }
  }

 private:
  void Problem(const std::string& what, std::uint64_t offset) {
    // Further problems are dropped, but the counters keep running and the check still fails.
    if (result_->problems.size() < 100) {
      result_->problems.push_back(what + " at offset " +
                                  std::to_string(offset));
    }
  }

  // Reads and decodes a page not seen before.
  bool Load(std::uint32_t offset, const char* where, KeyPage* page) {
    std::uint64_t index = offset / kPageSize;
    if (offset % kPageSize != 0 || index == 0 || index >= seen_.size()) {
      Problem(std::string("bad page offset in ") + where, offset);
      return false;
    }
    if (seen_[index]) {
      Problem(std::string("page reached twice, via ") + where, offset);
      return false;
    }
    // Marked before the read, so an unreadable page is not also reported as lost.
    seen_[index] = true;
    std::uint8_t buffer[kPageSize];
    std::size_t read = 0;
    if (file_.ReadAt(offset, buffer, &read) != 0 || read != kPageSize) {
      Problem("unreadable page", offset);
      return false;
    }
    page->Reset(geometry_);
    if (!ntx::DecodeKeyPage(geometry_, std::span(buffer), path_, page).ok()) {
      Problem("bad key page", offset);
      return false;
    }
    return true;
  }

  // With two entries the order is child 0, entry 0, child 1, entry 1, child 2, so Visit meets the
  // keys in index order across page borders.
  void Walk(std::uint32_t offset, int depth, int* leaf_depth) {
    if (depth >= kMaxHeight) {
      Problem("tree too deep", offset);
      return;
    }
    KeyPage page;
    if (!Load(offset, "tree", &page)) return;
    ++result_->tree_pages;
    bool leaf = page.is_leaf();
    if (page.count == 0 && (depth > 0 || !leaf)) Problem("empty page", offset);
    // Integer division: with max_keys 5 a page needs 2 entries.
    if (options_.require_half_full && depth > 0 &&
        page.count < header_.max_keys / 2) {
      Problem("page less than half full", offset);
    }
    if (leaf) {
      if (*leaf_depth < 0) *leaf_depth = depth;
      if (*leaf_depth != depth) Problem("leaves at different depths", offset);
    }
    for (int i = 0; i <= page.count; ++i) {
      if (!leaf) {
        Walk(page.child[static_cast<std::size_t>(i)], depth + 1, leaf_depth);
      }
      if (i < page.count) Visit(page, i, offset);
    }
  }

  // A nonzero entry_count also tells that last_key_ holds a key. Equal keys pass unless the index
  // is unique, and their record order is not checked.
  void Visit(const KeyPage& page, int i, std::uint32_t offset) {
    const std::uint8_t* key = ops_.Key(page, i);
    if (result_->entry_count > 0) {
      int c = std::memcmp(last_key_.data(), key, last_key_.size());
      if (c > 0) Problem("keys out of order", offset);
      if (c == 0 && header_.unique)
        Problem("equal keys in a unique index", offset);
    }
    // Updated even after a fault, so that each key is compared with its direct predecessor: 5, 9,
    // 3, 4 gives one problem, at 3, not two.
    std::memcpy(last_key_.data(), key, last_key_.size());
    ++result_->entry_count;
    if (options_.collect_entries) {
      result_->entries.push_back(IndexEntry{
          std::string(reinterpret_cast<const char*>(key), last_key_.size()),
          page.record[static_cast<std::size_t>(i)]});
    }
  }

  core::File& file_;
  const std::string& path_;
  ntx::Header header_;
  ntx::PageGeometry geometry_;
  ntx::PageOps ops_;
  IndexCheckOptions options_;
  IndexCheckResult* result_;
  std::vector<bool> seen_;
  std::vector<std::uint8_t> last_key_;
};

}  // namespace

Status CheckIndex(core::FileSystem& fs, const std::string& path,
                  const IndexCheckOptions& options, IndexCheckResult* result) {
  *result = IndexCheckResult();
  std::unique_ptr<core::File> file;
  if (int error = fs.Open(path, core::OpenMode::kReadShared, &file)) {
    return Status::Fail(core::errors::IndexOpen(path, error));
  }
  std::uint64_t size = 0;
  if (int error = file->Size(&size))
    return Status::Fail(core::errors::CorruptIndex(path, error));
  // At least the header and one more page; at most 4 GiB, since page offsets are 32 bits wide.
  if (size < 2 * kPageSize || size % kPageSize != 0 ||
      size > std::uint64_t{UINT32_MAX} + 1) {
    result->problems.push_back("file length " + std::to_string(size) +
                               " is not a whole number of pages");
    return Status::Fail(core::errors::CorruptIndex(path));
  }
  std::uint8_t buffer[kPageSize];
  std::size_t read = 0;
  if (int error = file->ReadAt(0, buffer, &read)) {
    return Status::Fail(core::errors::CorruptIndex(path, error));
  }
  ntx::Header header;
  Status status = ntx::DecodeHeader(std::span(buffer), path, &header);
  if (!status.ok()) {
    result->problems.push_back("bad header page");
    return status;
  }
  Checker checker(*file, path, size / kPageSize, header, options, result);
  checker.Run();
  if (!result->problems.empty())
    return Status::Fail(core::errors::CorruptIndex(path));
  return Status();
}

}  // namespace tablestore
