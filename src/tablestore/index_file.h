// A single-key index file (.ntx): entries (key, record number) sorted by key
// in a B-tree of 1024-byte pages; see index_format.h for the bytes. Keys are
// fixed-length byte strings compared as unsigned bytes over the shorter
// length, a prefix first; equal keys keep insertion order, which is
// ascending record number for records appended in order. The index knows
// nothing of tables: the work area computes keys (character keys cut or
// blank-padded, numeric keys in their sortable encoding) and hands them in.
//
// Pages are cached in memory up to a fixed budget and written back when
// evicted and at Close; the header page is rewritten at Close when anything
// changed. Every failure returns a Status carrying a DBFNTX error with the
// file name: 1006 create, 1003 open, 1012 corruption, 1011 write.
#ifndef AFFILNET_TABLESTORE_INDEX_FILE_H_
#define AFFILNET_TABLESTORE_INDEX_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/file_system.h"
#include "core/status.h"

namespace tablestore {

using core::Status;

struct IndexHeaderInfo {
  std::string expression;  // key expression text as given, e.g. "upper(au)"
  int key_length = 0;      // 1..256
  int key_decimals = 0;    // numeric keys; 0 otherwise
  bool unique = false;
  bool operator==(const IndexHeaderInfo&) const = default;
};

struct IndexEntry {
  std::string key;  // exactly key_length bytes
  std::uint32_t record = 0;
};

class IndexFile;

// Builds a new index file bottom-up. Add every record's entry in record
// order, then Finish: a stable sort by key (spilling sorted runs to
// temporary files beside the index when they exceed the memory budget),
// duplicates dropped for a unique index (the lowest record number kept),
// pages written bottom-up, header page last.
class IndexBuilder {
 public:
  // Creates (truncates) `path`; fails with DBFNTX/1006 when it cannot.
  static Status Start(core::FileSystem& fs, const std::string& path,
                      const IndexHeaderInfo& info,
                      std::unique_ptr<IndexBuilder>* out);
  virtual ~IndexBuilder() = default;
  // REQUIRES: key.size() == info.key_length.
  virtual Status Add(std::string_view key, std::uint32_t record) = 0;
  // Writes the index and opens it.
  virtual Status Finish(std::unique_ptr<IndexFile>* out) = 0;
};

class IndexFile {
 public:
  // Opens an existing index for exclusive use; checks the header page.
  static Status Open(core::FileSystem& fs, const std::string& path,
                     std::unique_ptr<IndexFile>* out);
  virtual ~IndexFile() = default;

  virtual const IndexHeaderInfo& info() const = 0;
  virtual const std::string& path() const = 0;

  // Inserts after every entry with an equal key. In a unique index nothing
  // is inserted when an equal key exists.
  virtual Status Insert(std::string_view key, std::uint32_t record) = 0;
  // Removes the entry (key, record); no-op when absent.
  virtual Status Remove(std::string_view key, std::uint32_t record) = 0;

  // Navigation. Each sets *found (false at the end of the index) and, when
  // found, *entry. A position is the entry (key, record); the index finds it
  // again after changes.
  virtual Status First(IndexEntry* entry, bool* found) = 0;
  // The first entry whose key begins with `prefix` (prefix.size() <=
  // key_length; an empty prefix finds the first entry).
  virtual Status Seek(std::string_view prefix, IndexEntry* entry,
                      bool* found) = 0;
  // The entry after `current` in index order. When `current` has no entry
  // (a unique index's duplicate), the first entry with a greater key.
  virtual Status Next(const IndexEntry& current, IndexEntry* entry,
                      bool* found) = 0;

  // Writes back dirty pages and the header. The object may be destroyed
  // afterwards; destroying it without Close loses unwritten changes.
  virtual Status Close() = 0;
};

}  // namespace tablestore

#endif  // AFFILNET_TABLESTORE_INDEX_FILE_H_
