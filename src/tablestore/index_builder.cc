// Writing a new index from its entries: sort, then lay the sorted entries
// into pages bottom-up. The shape of the tree is planned from the entry
// count, so that every page but the root holds at least M div 2 entries
// and pages are as full as that allows; pages are written in the order they
// are completed (children before parents), the root last, then the header.
#include <algorithm>
#include <vector>

#include "core/error_catalogue.h"
#include "tablestore/index_file.h"
#include "tablestore/index_format.h"
#include "tablestore/index_internal.h"
#include "tablestore/index_page_ops.h"
#include "tablestore/index_sort.h"

namespace tablestore {
namespace {

using ntx::KeyPage;
using ntx::kPageSize;

// Pages gathered before one write.
constexpr std::size_t kWriteBatchPages = 64;
// Suffix of the run files spilled by the sort, after the index name.
constexpr const char* kRunSuffix = ".run";

// Appends pages at the end of the file, in batches.
class PageWriter {
 public:
  PageWriter(core::File& file, const std::string& path,
             const ntx::PageGeometry& geometry)
      : file_(file), path_(path), geometry_(geometry) {
    buffer_.reserve(kWriteBatchPages * kPageSize);
  }

  Status Write(const KeyPage& page, std::uint32_t* offset) {
    if (next_offset_ > UINT32_MAX - kPageSize)
      return Status::Fail(core::errors::Write(path_, 0));
    if (buffer_.size() == kWriteBatchPages * kPageSize) {
      RETURN_IF_ERROR(Flush());
    }
    buffer_.resize(buffer_.size() + kPageSize);
    ntx::EncodeKeyPage(
        geometry_, page,
        std::span<std::uint8_t, kPageSize>(
            buffer_.data() + buffer_.size() - kPageSize, kPageSize));
    *offset = static_cast<std::uint32_t>(next_offset_);
    next_offset_ += kPageSize;
    return Status();
  }

  Status Flush() {
    if (buffer_.empty()) return Status();
    std::uint64_t at = next_offset_ - buffer_.size();
    if (int error = file_.WriteAt(at, buffer_)) {
      return Status::Fail(core::errors::Write(path_, error));
    }
    buffer_.clear();
    return Status();
  }

 private:
  core::File& file_;
  const std::string& path_;
  ntx::PageGeometry geometry_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t next_offset_ = kPageSize;  // page 0 is the header
};

class TreeWriter {
 public:
  TreeWriter(core::File& file, const std::string& path,
             const ntx::PageGeometry& geometry, ntx::EntrySource& source)
      : geometry_(geometry),
        ops_(geometry.key_length),
        source_(source),
        pages_(file, path, geometry) {}

  Status Write(std::uint64_t count, std::uint32_t* root) {
    int height = 1;
    while (Capacity(height) < count) ++height;
    RETURN_IF_ERROR(Subtree(height, count, true, root));
    return pages_.Flush();
  }

 private:
  // Most entries a tree of `height` levels holds: (M + 1)^height - 1.
  std::uint64_t Capacity(int height) const {
    auto m = static_cast<std::uint64_t>(geometry_.max_keys);
    std::uint64_t capacity = m;
    for (int h = 1; h < height; ++h) {
      if (capacity > (UINT64_MAX - m) / (m + 1)) return UINT64_MAX;
      capacity = (m + 1) * capacity + m;
    }
    return capacity;
  }

  Status Take(KeyPage& page) {
    const std::uint8_t* key;
    std::uint32_t record;
    RETURN_IF_ERROR(source_.Next(&key, &record));
    ops_.SetEntry(page, page.count, key, record);
    ++page.count;
    return Status();
  }

  // Writes a subtree of `height` levels holding `count` entries. The caller
  // guarantees Capacity(height) >= count and enough entries for every page
  // below the root to hold M div 2.
  Status Subtree(int height, std::uint64_t count, bool is_root,
                 std::uint32_t* offset) {
    KeyPage page;
    page.Reset(geometry_);
    if (height == 1) {
      for (std::uint64_t i = 0; i < count; ++i) RETURN_IF_ERROR(Take(page));
      return pages_.Write(page, offset);
    }
    // As few children as hold the entries, so that pages come out full;
    // but a page below the root needs M div 2 + 1 children.
    std::uint64_t child_capacity = Capacity(height - 1);
    std::uint64_t children =
        (count + 1 + child_capacity) / (child_capacity + 1);
    auto least =
        static_cast<std::uint64_t>(is_root ? 2 : geometry_.max_keys / 2 + 1);
    children = std::max(children, least);
    std::uint64_t below = count - (children - 1);
    std::uint64_t base = below / children;
    std::uint64_t extra = below % children;
    for (std::uint64_t i = 0; i < children; ++i) {
      std::uint32_t child;
      RETURN_IF_ERROR(
          Subtree(height - 1, base + (i < extra ? 1 : 0), false, &child));
      page.child[page.count] = child;
      if (i + 1 < children) RETURN_IF_ERROR(Take(page));
    }
    return pages_.Write(page, offset);
  }

  ntx::PageGeometry geometry_;
  ntx::PageOps ops_;
  ntx::EntrySource& source_;
  PageWriter pages_;
};

class NtxBuilder final : public IndexBuilder {
 public:
  NtxBuilder(core::FileSystem& fs, std::string path,
             std::unique_ptr<core::File> file, const IndexHeaderInfo& info,
             const IndexBuildOptions& options)
      : path_(std::move(path)),
        file_(std::move(file)),
        info_(info),
        options_(options),
        sorter_(fs, path_ + kRunSuffix, info.key_length,
                options.sort_memory_bytes, options.sort_merge_width) {}

  Status Add(std::string_view key, std::uint32_t record) override {
    if (key.size() != static_cast<std::size_t>(info_.key_length)) {
      return Status::Fail(core::errors::KeyWidth());
    }
    return sorter_.Add(reinterpret_cast<const std::uint8_t*>(key.data()),
                       record);
  }

  Status Finish(std::unique_ptr<IndexFile>* out) override {
    std::unique_ptr<ntx::EntrySource> source;
    std::uint64_t count = 0;
    RETURN_IF_ERROR(sorter_.Finish(info_.unique, &source, &count));
    ntx::Header header;
    header.version = 1;
    header.key_length = info_.key_length;
    header.key_decimals = info_.key_decimals;
    header.max_keys = ntx::MaxKeysFor(info_.key_length);
    header.expression = info_.expression.substr(
        0, std::min(info_.expression.size(), ntx::kExpressionSize));
    header.unique = info_.unique;
    TreeWriter tree(*file_, path_, {header.key_length, header.max_keys},
                    *source);
    RETURN_IF_ERROR(tree.Write(count, &header.root));
    source.reset();
    sorter_.Clear();
    std::uint8_t buffer[kPageSize];
    ntx::EncodeHeader(header, std::span(buffer));
    if (int error = file_->WriteAt(0, buffer)) {
      return Status::Fail(core::errors::Write(path_, error));
    }
    if (int error = file_->Flush()) {
      return Status::Fail(core::errors::Write(path_, error));
    }
    return OpenIndexOnFile(path_, std::move(file_), options_.open, out);
  }

 private:
  std::string path_;
  std::unique_ptr<core::File> file_;
  IndexHeaderInfo info_;
  IndexBuildOptions options_;
  ntx::EntrySorter sorter_;
};

}  // namespace

Status StartIndexBuild(core::FileSystem& fs, const std::string& path,
                       const IndexHeaderInfo& info,
                       const IndexBuildOptions& options,
                       std::unique_ptr<IndexBuilder>* out) {
  // A key shape the header cannot describe is refused before the file is
  // touched; decimals belong inside a numeric key's width.
  if (info.key_length < 1 ||
      static_cast<std::size_t>(info.key_length) > ntx::kMaxKeyLength ||
      info.key_decimals < 0 ||
      (info.key_decimals != 0 && info.key_decimals >= info.key_length)) {
    return Status::Fail(core::errors::KeyWidth());
  }
  std::unique_ptr<core::File> file;
  if (int error = fs.Create(path, &file)) {
    return Status::Fail(core::errors::IndexCreate(path, error));
  }
  *out = std::make_unique<NtxBuilder>(fs, path, std::move(file), info, options);
  return Status();
}

Status IndexBuilder::Start(core::FileSystem& fs, const std::string& path,
                           const IndexHeaderInfo& info,
                           std::unique_ptr<IndexBuilder>* out) {
  return StartIndexBuild(fs, path, info, IndexBuildOptions(), out);
}

}  // namespace tablestore
