// Entry points behind index_file.h with the knobs tests and benchmarks
// turn: the page cache size and the sort memory budget.
#ifndef AFFILNET_TABLESTORE_INDEX_INTERNAL_H_
#define AFFILNET_TABLESTORE_INDEX_INTERNAL_H_

#include <cstddef>
#include <memory>
#include <string>

#include "core/file_system.h"
#include "core/status.h"
#include "tablestore/index_file.h"

namespace tablestore {

struct IndexOpenOptions {
  // Pages kept in memory per open index; about 1.1 KiB each, so the
  // default holds some 4.5 MiB. At least a handful are always kept.
  std::size_t cache_pages = 4096;
};

struct IndexBuildOptions {
  // Memory for the entries being sorted; above it, sorted runs are spilled
  // to temporary files beside the index and merged. Once a build spills,
  // every entry goes through a run file once whatever the budget, so the
  // budget only needs to hold the builds of a 100 MB export in memory (the
  // largest, au on `af`, takes some 38 MB there) and to keep the whole run
  // under 100 MB at any size: the tables and indexes open beside the
  // largest builds take some 35 MB more.
  std::size_t sort_memory_bytes = std::size_t{40} << 20;
  // Runs merged at once; more take several passes. Bounds the open files
  // and read buffers (64 KiB each) of the merge.
  std::size_t sort_merge_width = 128;
  IndexOpenOptions open;
};

Status OpenIndex(core::FileSystem& fs, const std::string& path,
                 const IndexOpenOptions& options,
                 std::unique_ptr<IndexFile>* out);

Status StartIndexBuild(core::FileSystem& fs, const std::string& path,
                       const IndexHeaderInfo& info,
                       const IndexBuildOptions& options,
                       std::unique_ptr<IndexBuilder>* out);

// Opens an index on `file`, already open for exclusive use (the builder
// hands over the file it wrote).
Status OpenIndexOnFile(const std::string& path,
                       std::unique_ptr<core::File> file,
                       const IndexOpenOptions& options,
                       std::unique_ptr<IndexFile>* out);

}  // namespace tablestore

#endif  // AFFILNET_TABLESTORE_INDEX_INTERNAL_H_
