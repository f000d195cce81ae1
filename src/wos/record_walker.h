// The walk over the tagged lines of `data` that every record pass of the
// import shares: where the first record starts, where each next one
// starts, and which row of `core` belongs to the line at hand.
//
// A record starts at a "PT " line; the first record at the first line whose
// tag contains "PT", so that a stray byte before the first "PT" (left from
// a byte-order mark) shifts nothing. The lines before it are never visited.
// Moving off a "PT " line starts the next record: its number goes up by one
// and, when the walker follows `core`, `core` moves to its next row, whose
// key is then the record's. That is how the core step numbered the records,
// so the rows agree. Each step keeps its own rules for what it does with
// the lines of a record.
//
// Work areas: `data` in kDataArea; `core` in kCoreArea when followed. A step
// may write into the current `core` row through its own fields of that
// area; the write reaches the table when the walker moves `core` on.
//
// The lines come from the compact copy of `data` (data_copy.h) when the
// run has one that matches the table row for row, else from the table; a
// copy that cannot be read hands over to the table at the same line.
//
// Every move counts towards the progress row as a line of `data` passed.
#ifndef AFFILNET_WOS_RECORD_WALKER_H_
#define AFFILNET_WOS_RECORD_WALKER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/status.h"
#include "stage/context.h"
#include "tablestore/workspace.h"
#include "text/text.h"
#include "wos/data_copy.h"

namespace wos {

using core::Status;

inline constexpr int kDataArea = 1;  // data: one row per tagged line
inline constexpr int kCoreArea = 2;  // core: one row per record

// A tag's three bytes as one number, so that a line's tag is compared with
// a list of tags one number at a time. REQUIRES: tag.size() >= 3.
constexpr std::uint32_t TagCode(std::string_view tag) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(tag[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(tag[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(tag[2])) << 16;
}

class RecordWalker {
 public:
  enum class Core {
    kFollow,  // `core` exists; keep it on the current record's row
    kNone,    // `core` is being made: records are only counted
  };

  RecordWalker(stage::Context& ctx, Core core);

  // Opens `data` in its area and, when followed, `core` in its area, on
  // its first row. The walk has not started yet.
  Status Open();
  // Starts the walk: on the line after the first line whose tag contains
  // "PT" (at the end when there is none), in record 1.
  Status Start();

  bool AtEnd() const { return at_end_; }
  // The current line's tag (three bytes) and text (the rest of the line,
  // blank-padded); blank at the end.
  std::string_view Tag() const {
    return copy_ != nullptr ? copy_->tag() : db_.Text(tag_);
  }
  std::string_view Text() const {
    return copy_ != nullptr ? copy_->text() : db_.Text(text_);
  }
  // Text() without its trailing blanks; valid until the walker moves. The
  // copy holds the text so, so from the copy nothing is made or searched.
  std::string_view TrimmedText() const {
    return copy_ != nullptr ? copy_->stored_text()
                            : text::Trim(db_.Text(text_));
  }
  // On a "PT " line: the line that starts the next record.
  bool AtRecordStart() const;

  // 1-based number of the current record.
  std::int64_t record_number() const { return record_number_; }
  // The key (`nr`) of the current record's `core` row, as stored; blank
  // past the last row. REQUIRES: `core` is followed.
  const std::string& key() const { return key_; }
  // The current line (1-based; one past the last at the end) and how many
  // lines there are.
  std::int64_t line() const { return line_; }
  std::int64_t line_count() const { return line_count_; }

  // Moves to the next line. Leaving a "PT " line starts the next record.
  // Leaves the data area selected.
  Status Next();
  // Goes back to `line`, a line of the current record at or before this
  // one (no "PT " line has been left since). Leaves the data area
  // selected. The line before this one, or this one, comes from the copy;
  // a line further back is read from the table from then on.
  Status ReturnTo(std::int64_t line);

 private:
  // Moves to line `line` (1-based; past the last: the end) in the copy;
  // where the copy fails, the table takes over at that line.
  // REQUIRES: the copy is read.
  Status MoveTo(std::int64_t line);
  // Notes where the data area now stands, while the table is read.
  void Moved();

  tablestore::Workspace& db_;
  const stage::Context::DataCopy& data_copy_;
  // While the copy is read: the reader, and where the current line and the
  // one before it start in the copy, for ReturnTo.
  std::unique_ptr<DataCopyReader> copy_;
  std::uint64_t offset_ = 0;
  bool offset_known_ = false;
  std::uint64_t previous_offset_ = 0;
  bool previous_known_ = false;
  stage::Progress& progress_;
  const bool follow_core_;
  tablestore::Field tag_, text_, core_nr_;
  std::string key_;
  std::int64_t record_number_ = 1;
  std::int64_t line_ = 0;
  std::int64_t line_count_ = 0;
  bool at_end_ = true;
};

}  // namespace wos

#endif  // AFFILNET_WOS_RECORD_WALKER_H_
