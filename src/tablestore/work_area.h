// One work area of a Workspace with its open table: the table and memo files,
// the current record buffer and position, the index files and the controlling
// order. Operations return failed Statuses without asking anyone; Workspace
// hands them to the error report (the one exception is Pack, which asks about a
// bad memo reference and goes on).
#ifndef AFFILNET_TABLESTORE_WORK_AREA_H_
#define AFFILNET_TABLESTORE_WORK_AREA_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_report.h"
#include "core/file_system.h"
#include "core/status.h"
#include "tablestore/built_indexes.h"
#include "tablestore/index_file.h"
#include "tablestore/memo_file.h"
#include "tablestore/table_file.h"

namespace tablestore {

using core::Status;

// How a key expression ("field" or "upper(field)") is evaluated.
struct KeyRule {
  int field = -1;      // index in the table's field list
  bool upper = false;  // UPPER() applied
  bool numeric = false;
  int length = 0;
  int decimals = 0;
};

// Parses `expression` against `fields`. Returns false when it is neither a
// field name nor upper(field name), in any case; *name then holds the name
// that was looked for.
bool ParseKeyExpression(std::string_view expression,
                        const std::vector<dbf::FieldDescriptor>& fields,
                        KeyRule* rule, std::string* name);

// Appends the key of a record to *key: character keys cut or blank padded
// to the key length; numeric keys as STR with leading blanks made '0' and,
// for negatives, '-' made '0' and every digit x made 0x5C - x.
void MakeKey(const KeyRule& rule, const dbf::FieldDescriptor& field,
             const std::uint8_t* record, std::string* key);
// The search key for a number: the numeric key of `value`.
std::string NumericKey(double value, int length, int decimals);

class WorkArea {
 public:
  // `built` is the workspace's, for CreateIndex.
  WorkArea(core::FileSystem& fs, core::ErrorReport& report, BuiltIndexes& built)
      : fs_(fs), report_(report), built_(built) {}

  bool in_use() const { return table_ != nullptr; }

  // Takes over freshly opened or created files; positions on record 1.
  Status Attach(std::unique_ptr<TableFile> table,
                std::unique_ptr<MemoFile> memo, const std::string& alias,
                std::uint64_t generation);
  // Commits, closes indexes, writes headers when due, closes the files.
  // The area is empty afterwards even when a step failed.
  Status Close();
  // After "Quit": as Close, asking nothing, leaving consistent files.
  void CloseAfterFailure();

  Status Commit();
  Status GoTop();
  Status GoTo(std::int64_t record);
  Status Skip();
  Status Append();
  void Delete();
  // Pack; with `drop_all` every record goes (the fast way to empty).
  // Records before `first_marked` are known to be kept and are not read.
  Status Pack(bool drop_all, std::int64_t first_marked);
  // Appends a record holding `record` (record_length bytes) as it stands.
  Status AppendRaw(const std::uint8_t* record);

  Status CreateIndex(const std::string& path, std::string_view expression,
                     bool unique);
  Status AddIndex(const std::string& path);
  Status ClearIndexes();
  // Seeks `key` (already cut to the key length) in the controlling order.
  Status Seek(std::string_view key, bool* found);
  bool has_order() const { return controlling_ >= 0; }
  const KeyRule& order_rule() const { return orders_[controlling_].rule; }

  // Record buffer access.
  const std::vector<dbf::FieldDescriptor>& fields() const {
    return table_->fields();
  }
  const std::uint8_t* record() const { return buffer_.data(); }
  // The buffer to change; marks the record changed. REQUIRES: !eof().
  std::uint8_t* MutableRecord();
  TableFile& table() { return *table_; }
  MemoFile* memo() { return memo_.get(); }

  const std::string& alias() const { return alias_; }
  std::uint64_t generation() const { return generation_; }
  bool eof() const { return eof_; }
  bool found() const { return found_; }
  void set_found(bool found) { found_ = found; }
  std::int64_t recno() const { return recno_; }
  std::int64_t count() const { return count_; }

 private:
  // Drops the files and the position: the area is empty.
  void Forget();
  struct Order {
    std::unique_ptr<IndexFile> file;
    KeyRule rule;
  };

  Status Load(std::int64_t record);
  Status LoadEntry(const IndexEntry& entry, bool found);
  std::string KeyOf(const Order& order, const std::uint8_t* record) const;
  Status BuildIndex(const std::string& path, const IndexHeaderInfo& info,
                    const KeyRule& rule, std::unique_ptr<IndexFile>* out);
  Status CloseIndexes();
  Status PackMemo(bool keep_values);

  core::FileSystem& fs_;
  core::ErrorReport& report_;
  BuiltIndexes& built_;
  std::unique_ptr<TableFile> table_;
  // The table file's version when attached (when the file system keeps
  // versions), and the indexes created here since, each with the table's
  // changes() at its creation: noted at the close when the table stayed so.
  std::optional<core::FileVersion> attached_version_;
  struct Created {
    std::string index;
    IndexHeaderInfo info;
    std::uint64_t changes = 0;
  };
  std::vector<Created> created_;
  std::unique_ptr<MemoFile> memo_;
  std::string alias_;
  std::uint64_t generation_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> blank_;
  std::vector<std::uint8_t> original_;  // buffer when the record became current
  std::int64_t recno_ = 0;
  std::int64_t count_ = 0;
  bool eof_ = true;
  bool found_ = false;
  bool dirty_ = false;
  bool appended_ = false;  // the current record is not in the file yet
  std::vector<Order> orders_;
  int controlling_ = -1;
};

}  // namespace tablestore

#endif  // AFFILNET_TABLESTORE_WORK_AREA_H_
