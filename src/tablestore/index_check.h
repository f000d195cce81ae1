// Integrity check of an index file, read straight from its bytes: header
// fields, keys in order (strictly so in a unique index), leaves all at one
// depth, every page either in the tree or on the free list and reached
// exactly once, and no empty page but an empty root. Run by tests and the
// fuzzer after they write; the file must be closed (written back).
#ifndef AFFILNET_TABLESTORE_INDEX_CHECK_H_
#define AFFILNET_TABLESTORE_INDEX_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/status.h"
#include "tablestore/index_file.h"

namespace tablestore {

struct IndexCheckOptions {
  // Also require M div 2 entries in every page but the root, which holds
  // for every file this store writes.
  bool require_half_full = false;
  // Collect the entries in index order into IndexCheckResult::entries.
  bool collect_entries = false;
};

struct IndexCheckResult {
  std::uint64_t entry_count = 0;
  std::uint64_t tree_pages = 0;
  std::uint64_t free_pages = 0;
  int height = 0;
  std::vector<IndexEntry> entries;    // when collect_entries
  std::vector<std::string> problems;  // empty when the file is sound
};

// OK when the file is sound. Otherwise DBFNTX/1012 (or the open error when
// the file cannot be opened), with what was found in result->problems.
Status CheckIndex(core::FileSystem& fs, const std::string& path,
                  const IndexCheckOptions& options, IndexCheckResult* result);

}  // namespace tablestore

#endif  // AFFILNET_TABLESTORE_INDEX_CHECK_H_
