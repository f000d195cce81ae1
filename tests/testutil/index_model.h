// Helpers shared by the index tests: blank-padded keys, a walk of the whole
// index, and a model of the entry order to check against.
#ifndef AFFILNET_TESTUTIL_INDEX_MODEL_H_
#define AFFILNET_TESTUTIL_INDEX_MODEL_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tablestore/index_file.h"

namespace tablestore {

inline bool operator==(const IndexEntry& a, const IndexEntry& b) {
  return a.key == b.key && a.record == b.record;
}

inline void PrintTo(const IndexEntry& e, std::ostream* os) {
  std::string key = e.key;
  while (!key.empty() && key.back() == ' ') key.pop_back();
  *os << "('" << key << "', " << e.record << ")";
}

}  // namespace tablestore

namespace tablestore::testing_index {

inline std::string Key(std::string text, int length) {
  text.resize(static_cast<std::size_t>(length), ' ');
  return text;
}

inline std::vector<std::uint32_t> Records(
    const std::vector<IndexEntry>& entries) {
  std::vector<std::uint32_t> records;
  for (const IndexEntry& e : entries) records.push_back(e.record);
  return records;
}

// Every entry from First through Next.
inline std::vector<IndexEntry> Walk(IndexFile& index) {
  std::vector<IndexEntry> entries;
  IndexEntry entry;
  bool found = false;
  EXPECT_TRUE(index.First(&entry, &found).ok());
  while (found) {
    entries.push_back(entry);
    IndexEntry next;
    EXPECT_TRUE(index.Next(entry, &next, &found).ok());
    entry = next;
  }
  return entries;
}

// The order an index must keep: after every equal key on insert; in a
// unique index no second entry for a key.
class ModelIndex {
 public:
  explicit ModelIndex(bool unique) : unique_(unique) {}

  void Insert(const std::string& key, std::uint32_t record) {
    auto at = std::upper_bound(
        entries_.begin(), entries_.end(), key,
        [](const std::string& k, const IndexEntry& e) { return k < e.key; });
    if (unique_ && at != entries_.begin() && (at - 1)->key == key) return;
    entries_.insert(at, IndexEntry{key, record});
  }
  void Remove(const std::string& key, std::uint32_t record) {
    auto it =
        std::find(entries_.begin(), entries_.end(), IndexEntry{key, record});
    if (it != entries_.end()) entries_.erase(it);
  }
  // First entry whose key begins with `prefix`, or null.
  const IndexEntry* Seek(const std::string& prefix) const {
    for (const IndexEntry& e : entries_) {
      std::string head = e.key.substr(0, prefix.size());
      if (head == prefix) return &e;
      if (head > prefix) return nullptr;
    }
    return nullptr;
  }
  // Entry after `current`; when it is absent, the first with a greater key.
  const IndexEntry* Next(const IndexEntry& current) const {
    auto it = std::find(entries_.begin(), entries_.end(), current);
    if (it != entries_.end()) {
      ++it;
    } else {
      it = std::upper_bound(
          entries_.begin(), entries_.end(), current.key,
          [](const std::string& k, const IndexEntry& e) { return k < e.key; });
    }
    return it == entries_.end() ? nullptr : &*it;
  }
  const std::vector<IndexEntry>& entries() const { return entries_; }

 private:
  bool unique_;
  std::vector<IndexEntry> entries_;
};

}  // namespace tablestore::testing_index

#endif  // AFFILNET_TESTUTIL_INDEX_MODEL_H_
