// Entry moves inside a key page held in key order (index_format.h). Child i
// lies left of entry i; child count lies right of the last entry.
#ifndef AFFILNET_TABLESTORE_INDEX_PAGE_OPS_H_
#define AFFILNET_TABLESTORE_INDEX_PAGE_OPS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tablestore/index_format.h"

namespace tablestore::ntx {

class PageOps {
 public:
  explicit PageOps(int key_length)
      : key_length_(static_cast<std::size_t>(key_length)) {}

  std::size_t key_length() const { return key_length_; }

  const std::uint8_t* Key(const KeyPage& page, int i) const {
    return page.keys.data() + Index(i) * key_length_;
  }
  std::uint8_t* Key(KeyPage& page, int i) const {
    return page.keys.data() + Index(i) * key_length_;
  }

  void SetEntry(KeyPage& page, int i, const std::uint8_t* key,
                std::uint32_t record) const {
    std::memmove(Key(page, i), key, key_length_);
    page.record[Index(i)] = record;
  }

  // Inserts the entry at i; `right_child` becomes child i + 1.
  void InsertRight(KeyPage& page, int i, const std::uint8_t* key,
                   std::uint32_t record, std::uint32_t right_child) const {
    ShiftEntriesUp(page, i);
    ShiftChildrenUp(page, i + 1);
    page.child[Index(i + 1)] = right_child;
    ++page.count;
    SetEntry(page, i, key, record);
  }

  // Inserts the entry at i; `left_child` becomes child i.
  void InsertLeft(KeyPage& page, int i, const std::uint8_t* key,
                  std::uint32_t record, std::uint32_t left_child) const {
    ShiftEntriesUp(page, i);
    ShiftChildrenUp(page, i);
    page.child[Index(i)] = left_child;
    ++page.count;
    SetEntry(page, i, key, record);
  }

  // Removes entry i and child i + 1.
  void RemoveRight(KeyPage& page, int i) const {
    ShiftEntriesDown(page, i);
    ShiftChildrenDown(page, i + 1);
    --page.count;
  }

  // Removes entry i and child i.
  void RemoveLeft(KeyPage& page, int i) const {
    ShiftEntriesDown(page, i);
    ShiftChildrenDown(page, i);
    --page.count;
  }

 private:
  static std::size_t Index(int i) { return static_cast<std::size_t>(i); }

  // Opens a gap at entry i (entries i..count-1 move up one).
  void ShiftEntriesUp(KeyPage& page, int i) const {
    std::size_t n = Index(page.count - i);
    std::memmove(Key(page, i + 1), Key(page, i), n * key_length_);
    std::memmove(page.record.data() + Index(i + 1),
                 page.record.data() + Index(i), n * sizeof(std::uint32_t));
  }
  // Opens a gap at child c (children c..count move up one).
  static void ShiftChildrenUp(KeyPage& page, int c) {
    std::size_t n = Index(page.count + 1 - c);
    std::memmove(page.child.data() + Index(c + 1), page.child.data() + Index(c),
                 n * sizeof(std::uint32_t));
  }
  // Closes the gap at entry i (entries i+1..count-1 move down one).
  void ShiftEntriesDown(KeyPage& page, int i) const {
    std::size_t n = Index(page.count - i - 1);
    std::memmove(Key(page, i), Key(page, i + 1), n * key_length_);
    std::memmove(page.record.data() + Index(i),
                 page.record.data() + Index(i + 1), n * sizeof(std::uint32_t));
  }
  // Closes the gap at child c (children c+1..count move down one).
  static void ShiftChildrenDown(KeyPage& page, int c) {
    std::size_t n = Index(page.count - c);
    std::memmove(page.child.data() + Index(c), page.child.data() + Index(c + 1),
                 n * sizeof(std::uint32_t));
  }

  std::size_t key_length_;
};

}  // namespace tablestore::ntx

#endif  // AFFILNET_TABLESTORE_INDEX_PAGE_OPS_H_
