/*
 * Keeps a table, its memo file and its open indexes in step around a single record buffer. Changes
 * are made in the buffer and stay there until Commit, which writes the table record first and then
 * corrects the index entries by comparing old and new keys. Moves through the table commit first
 * and then end in Load, which fills the buffer or sets the end-of-file state. The key helpers at
 * the top serve index building, committing and skipping alike, so the bytes looked for are the
 * bytes stored. Pack rewrites the memo file, moves records down, and builds the open indexes
 * again.
 */
#include "tablestore/work_area.h"

#include <algorithm>
#include <cstring>

#include "core/error_catalogue.h"
#include "tablestore/index_format.h"
#include "text/number.h"
#include "text/text.h"

namespace tablestore {
namespace {

// Subtracting from 0x5C reverses the order of digits: '0' (0x30) becomes 0x2C and '9' (0x39)
// becomes 0x23. The results also lie below '0', so negative keys sort before positive ones, and
// the larger magnitude comes first.
constexpr std::uint8_t kNegativeDigitBase = 0x5C;

// The result is a view into the caller's text, so it lasts no longer than that text.
std::string_view Strip(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

// Only `name` is upper-cased here; the match relies on the field list holding upper-case names.
// With a duplicate name the first field wins, and -1 means none.
int FindField(const std::vector<dbf::FieldDescriptor>& fields,
              std::string_view name) {
  std::string upper = text::Upper(name);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == upper) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool ParseKeyExpression(std::string_view expression,
                        const std::vector<dbf::FieldDescriptor>& fields,
                        KeyRule* rule, std::string* name) {
  std::string_view e = Strip(expression);
  KeyRule s;
  std::string lower = text::Lower(e);
  constexpr std::string_view kUpper = "upper(";
  // The size must exceed the prefix so that the subtraction below cannot wrap. For "Upper( name
  // )", 13 characters, substr(6, 6) takes " name ", and Strip leaves "name". "upper()" leaves an
  // empty name.
  if (lower.size() > kUpper.size() && lower.starts_with(kUpper) &&
      lower.back() == ')') {
    s.upper = true;
    e = Strip(e.substr(kUpper.size(), e.size() - kUpper.size() - 1));
  }
  *name = text::Upper(e);
  s.field = FindField(fields, e);
  // *rule is written only on success, so a caller's rule keeps its old content here.
  if (s.field < 0) return false;
  const dbf::FieldDescriptor& f = fields[static_cast<std::size_t>(s.field)];
  s.numeric = f.type == dbf::kNumeric;
  // The key of the blank record fixes type and length: a character field's
  // width, a numeric field's width and decimals, a memo's empty text.
  s.length = f.type == dbf::kMemo
                 ? 0
                 : std::min(f.width, static_cast<int>(ntx::kMaxKeyLength));
  s.decimals = s.numeric ? f.decimals : 0;
  *rule = s;
  return true;
}

// Sorts as bytes in numeric order. For -12 with length 4, Str gives " -12", the first loop makes
// it "0012", and the second turns it into ",,+*". For -13 the last byte is ')' instead, which
// sorts lower, as it should.
std::string NumericKey(double value, int length, int decimals) {
  std::string key = text::Str(value, length, decimals);
  bool negative = false;
  for (char& c : key) {
    if (c == ' ') {
      c = '0';
    } else if (c == '-') {
      c = '0';
      negative = true;
    } else {
      // Only the leading blanks and the sign are replaced; the first other character ends the
      // scan.
      break;
    }
  }
  if (negative) {
    // The zeros that took the place of blanks are turned too, so keys of different magnitude still
    // compare correctly. The decimal point stays as it is.
    for (char& c : key) {
      if (c >= '0' && c <= '9') {
        c = static_cast<char>(kNegativeDigitBase -
                              static_cast<std::uint8_t>(c));
      }
    }
  }
  return key;
}

void MakeKey(const KeyRule& rule, const dbf::FieldDescriptor& field,
             const std::uint8_t* record, std::string* key) {
  std::string_view bytes(reinterpret_cast<const char*>(record) + field.offset,
                         static_cast<std::size_t>(field.width));
  if (rule.numeric) {
    // The number is formatted anew from its value, with the rule's length and decimals. For an
    // index opened from disk these come from the index header and may differ from the field's own.
    key->append(NumericKey(text::Val(bytes).value, rule.length, rule.decimals));
    return;
  }
  std::size_t length = static_cast<std::size_t>(rule.length);
  std::size_t start = key->size();
  // With rule length 4, "SMITH" gives "SMIT"; with length 8 it is padded to "SMITH" and three
  // blanks. Length 0, as parsed for a memo field, appends nothing.
  key->append(bytes.substr(0, std::min(length, bytes.size())));
  key->resize(start + length, ' ');
  // Starts at `start`, so text already in *key before the call keeps its case.
  if (rule.upper) {
    for (std::size_t i = start; i < key->size(); ++i) {
      (*key)[i] = text::UpperByte((*key)[i]);
    }
  }
}

Status WorkArea::Attach(std::unique_ptr<TableFile> table,
                        std::unique_ptr<MemoFile> memo,
                        const std::string& alias, std::uint64_t generation) {
  table_ = std::move(table);
  memo_ = std::move(memo);
  alias_ = alias;
  // The version ties indexes built here to this state of the file. When none can be had after an
  // earlier close, the value stays empty and CreateIndex always builds.
  if (core::FileVersion version; fs_.Version(table_->path(), &version) == 0) {
    attached_version_ = version;
  }
  generation_ = generation;
  count_ = table_->record_count();
  // A blank in byte 0 also means "not deleted", so new records and the end-of-file record start
  // unmarked.
  blank_.assign(table_->record_length(), ' ');
  buffer_ = blank_;
  dirty_ = appended_ = found_ = false;
  orders_.clear();
  controlling_ = -1;
  // An empty table fails the range check in Load, which leaves the area at end of file with record
  // number 1.
  return Load(1);
}

std::string WorkArea::KeyOf(const Order& order,
                            const std::uint8_t* record) const {
  std::string key;
  MakeKey(order.rule,
          table_->fields()[static_cast<std::size_t>(order.rule.field)], record,
          &key);
  return key;
}

std::uint8_t* WorkArea::MutableRecord() {
  if (!dirty_) {
    // Commit needs the old bytes to find the old keys, so they are saved once, before the first
    // change. Without indexes, or for a record not yet in the file, there is no old key and the
    // copy is spared.
    if (!orders_.empty() && !appended_) original_ = buffer_;
    dirty_ = true;
  }
  return buffer_.data();
}

// Marks the record and nothing more: it keeps its place and its index entries until Pack. At end
// of file there is no record to mark.
void WorkArea::Delete() {
  if (eof_) return;
  MutableRecord()[0] = dbf::kDeleted;
}

Status WorkArea::Load(std::int64_t record) {
  if (record >= 1 && record <= count_) {
    RETURN_IF_ERROR(table_->ReadRecord(record, buffer_.data()));
    recno_ = record;
    eof_ = false;
  } else {
    // Every number outside 1..count_ ends here. With 5 records, both Load(0) and Load(9) give a
    // blank buffer, record number 6 and end of file.
    buffer_ = blank_;
    recno_ = count_ + 1;
    eof_ = true;
  }
  return Status();
}

Status WorkArea::LoadEntry(const IndexEntry& entry, bool found) {
  // Record 0 never exists, so a miss in an index turns into end of file.
  if (!found) return Load(0);
  return Load(static_cast<std::int64_t>(entry.record));
}

Status WorkArea::Commit() {
  if (!dirty_) return Status();
  // The table comes before the indexes. If this write fails, dirty_ and appended_ are still set,
  // so a repeated Commit writes the record again.
  RETURN_IF_ERROR(table_->WriteRecord(recno_, buffer_.data()));
  bool appended = appended_;
  dirty_ = appended_ = false;
  auto record = static_cast<std::uint32_t>(recno_);
  for (Order& order : orders_) {
    std::string key = KeyOf(order, buffer_.data());
    if (appended) {
      // A new record has no old entry, and original_ does not belong to it, so its key is just
      // inserted.
      RETURN_IF_ERROR(order.file->Insert(key, record));
      continue;
    }
    std::string old_key = KeyOf(order, original_.data());
    if (old_key != key) {
      // The record number goes along with the key because several records can share one key. An
      // unchanged key skips both steps and leaves the index alone.
      RETURN_IF_ERROR(order.file->Remove(old_key, record));
      RETURN_IF_ERROR(order.file->Insert(key, record));
    }
  }
  return Status();
}

Status WorkArea::GoTop() {
  RETURN_IF_ERROR(Commit());
  found_ = false;
  if (controlling_ < 0) return Load(1);
  IndexEntry entry;
  bool found = false;
  RETURN_IF_ERROR(orders_[controlling_].file->First(&entry, &found));
  return LoadEntry(entry, found);
}

Status WorkArea::GoTo(std::int64_t record) {
  RETURN_IF_ERROR(Commit());
  found_ = false;
  // Goes by record number even when an index controls the order; a later Skip then continues from
  // that record's place in the index.
  return Load(record);
}

Status WorkArea::Skip() {
  RETURN_IF_ERROR(Commit());
  found_ = false;
  if (eof_) return Load(0);
  if (controlling_ < 0) return Load(recno_ + 1);
  Order& order = orders_[controlling_];
  // No cursor is kept in the index: the place is found again from the current key and record
  // number. The Commit above must come first, or a changed key in the buffer would not be in the
  // index yet.
  IndexEntry current{KeyOf(order, buffer_.data()),
                     static_cast<std::uint32_t>(recno_)};
  IndexEntry next;
  bool found = false;
  RETURN_IF_ERROR(order.file->Next(current, &next, &found));
  return LoadEntry(next, found);
}

Status WorkArea::Append() {
  RETURN_IF_ERROR(Commit());
  // From here until Commit, count_ is one ahead of the table's own record_count(), since the
  // record exists only in the buffer.
  ++count_;
  recno_ = count_;
  buffer_ = blank_;
  eof_ = found_ = false;
  // Set at once, so a record that nobody fills in is still written, as a blank one.
  dirty_ = appended_ = true;
  return Status();
}

Status WorkArea::AppendRaw(const std::uint8_t* record) {
  RETURN_IF_ERROR(Append());
  // `record` must hold buffer_.size() bytes. Append has already marked the buffer as changed, so
  // the next Commit writes them.
  std::memcpy(buffer_.data(), record, buffer_.size());
  return Status();
}

Status WorkArea::Pack(bool drop_all, std::int64_t first_marked) {
  RETURN_IF_ERROR(Commit());
  std::int64_t kept = 0;
  if (!drop_all) {
    const std::int64_t first =
        std::clamp<std::int64_t>(first_marked, 1, count_ + 1);
    // With 10 records and first_marked 4, records 1 to 3 count as kept and the loop starts at 4. A
    // value past the end clamps to 11 and keeps all 10.
    kept = first - 1;
    if (memo_ != nullptr) {
      // Runs while every record is still at its old number, so the references are rewritten in
      // place and then move down with their records.
      RETURN_IF_ERROR(PackMemo(/*keep_values=*/true));
    }
    std::vector<std::uint8_t> record(table_->record_length());
    // Records move down only (kept <= i), so moving them in place through
    // the cache never overwrites one not yet read.
    for (std::int64_t i = first; i <= count_; ++i) {
      RETURN_IF_ERROR(table_->ReadRecord(i, record.data()));
      if (record[0] == dbf::kDeleted) continue;
      ++kept;
      // With records 2 and 4 of 5 deleted, 3 moves to 2, 5 moves to 3, and kept ends at 3. Records
      // before the first gap are not written again.
      if (kept != i) RETURN_IF_ERROR(table_->WriteRecord(kept, record.data()));
    }
  }
  if (drop_all && memo_ != nullptr)
    RETURN_IF_ERROR(PackMemo(/*keep_values=*/false));
  table_->SetRecordCount(kept);
  count_ = kept;
  // The count must be settled before the indexes are rebuilt, because BuildIndex reads records 1
  // to count_.
  RETURN_IF_ERROR(table_->WriteHeader());
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    Order& order = orders_[i];
    // Copies of the header and path are taken, as the file object is gone before the rebuild needs
    // them.
    IndexHeaderInfo info = order.file->info();
    std::string path = order.file->path();
    Status rebuilt = order.file->Close();
    order.file.reset();
    if (rebuilt.ok()) {
      rebuilt = BuildIndex(path, info, order.rule, &order.file);
    }
    if (!rebuilt.ok()) {
      // The indexes not rebuilt would point at records that moved: they
      // are closed and leave the area.
      for (std::size_t j = i + 1; j < orders_.size(); ++j) {
        (void)orders_[j].file->Close();
      }
      orders_.resize(i);
      // If the second of three indexes fails (i = 1), the first stays open. A controlling order of
      // 1 or 2 falls back to record order, while 0 remains valid.
      if (controlling_ >= static_cast<int>(i)) controlling_ = -1;
      return rebuilt;
    }
  }
  return GoTop();
}

// Rewrites the memo file with the values the kept records refer to, in
// record order, each followed by one 0x1A, and stores the new block numbers
// in those records. Without `keep_values` every value goes. A bad
// reference is reported; passed over, the value is dropped.
Status WorkArea::PackMemo(bool keep_values) {
  // Values are gathered in a scratch file because the old memo file is still being read while the
  // new one grows.
  std::string scratch_path = memo_->path() + ".pack";
  std::unique_ptr<MemoFile> scratch;
  RETURN_IF_ERROR(MemoFile::Create(fs_, scratch_path, &scratch));
  if (keep_values) {
    std::vector<std::uint8_t> record(table_->record_length());
    std::string value;
    for (std::int64_t i = 1; i <= count_; ++i) {
      RETURN_IF_ERROR(table_->ReadRecord(i, record.data()));
      // Values of deleted records are left out, which is where the space is gained.
      if (record[0] == dbf::kDeleted) continue;
      bool changed = false;
      for (const dbf::FieldDescriptor& f : table_->fields()) {
        if (f.type != dbf::kMemo) continue;
        std::span<std::uint8_t> ref(record.data() + f.offset,
                                    static_cast<std::size_t>(f.width));
        std::uint32_t block = 0;
        if (!dbf::DecodeMemoReference(ref, &block)) {
          RETURN_IF_ERROR(core::Report(
              report_,
              core::errors::Corrupt(table_->path(), /*can_retry=*/false)));
          block = 0;
        }
        std::uint32_t new_block = 0;
        if (block != 0) {
          // A value that cannot be read is reported; passed over, the
          // record keeps no value, so the pack can still finish.
          core::Outcome read;
          RETURN_IF_ERROR(core::RunReported(
              report_, [&]() { return memo_->Read(block, &value); }, &read));
          if (read == core::Outcome::kDone) {
            RETURN_IF_ERROR(scratch->AppendPacked(value, &new_block));
          }
        }
        // Block 0 stands for "no value", so a field that was empty, or whose value was passed
        // over, is written with 0 and not its old block.
        dbf::EncodeMemoReference(new_block, ref);
        changed = true;
      }
      if (changed) RETURN_IF_ERROR(table_->WriteRecord(i, record.data()));
    }
  }
  // Comes after the loop, which still reads old values from memo_. Without keep_values the scratch
  // file is empty, and so the memo file becomes empty.
  RETURN_IF_ERROR(memo_->CopyFrom(*scratch));
  RETURN_IF_ERROR(scratch->Close());
  scratch.reset();
  (void)fs_.Remove(scratch_path);
  return Status();
}

Status WorkArea::BuildIndex(const std::string& path,
                            const IndexHeaderInfo& info, const KeyRule& rule,
                            std::unique_ptr<IndexFile>* out) {
  std::unique_ptr<IndexBuilder> builder;
  RETURN_IF_ERROR(IndexBuilder::Start(fs_, path, info, &builder));
  // The null file is never used here; the Order only carries the rule to KeyOf.
  Order order{nullptr, rule};
  std::vector<std::uint8_t> record(table_->record_length());
  // Reads from the table, not the buffer, so callers commit first. Deleted records get entries
  // too, as they do in Commit.
  for (std::int64_t i = 1; i <= count_; ++i) {
    RETURN_IF_ERROR(table_->ReadRecord(i, record.data()));
    RETURN_IF_ERROR(builder->Add(KeyOf(order, record.data()),
                                 static_cast<std::uint32_t>(i)));
  }
  return builder->Finish(out);
}

Status WorkArea::CreateIndex(const std::string& path,
                             std::string_view expression, bool unique) {
  RETURN_IF_ERROR(Commit());
  KeyRule rule;
  std::string name;
  if (!ParseKeyExpression(expression, table_->fields(), &rule, &name)) {
    return Status::Fail(core::errors::NoVariable(name));
  }
  const dbf::FieldDescriptor& f =
      table_->fields()[static_cast<std::size_t>(rule.field)];
  if (rule.upper && f.type == dbf::kNumeric) {
    return Status::Fail(core::errors::KeyType());
  }
  // Length 0 is what parsing gives a memo field, so this is where memo keys are refused.
  if (rule.length == 0) return Status::Fail(core::errors::KeyWidth());
  IndexHeaderInfo info;
  info.expression = std::string(expression);
  info.key_length = rule.length;
  info.key_decimals = rule.decimals;
  info.unique = unique;
  std::unique_ptr<IndexFile> file;
  // The same index built before over the table as it still stands is
  // taken again rather than built.
  if (!attached_version_ || table_->changes() != 0 ||
      !built_.Take(path, table_->path(), *attached_version_, info, &file)) {
    RETURN_IF_ERROR(BuildIndex(path, info, rule, &file));
  }
  // The change count is kept with the index so that Close can tell whether records were written
  // after it was made.
  created_.push_back(Created{path, info, table_->changes()});
  // The earlier indexes are closed only once the new one exists, so a failed build leaves them
  // open and in use.
  RETURN_IF_ERROR(CloseIndexes());
  orders_.push_back(Order{std::move(file), rule});
  controlling_ = 0;
  return GoTop();
}

Status WorkArea::AddIndex(const std::string& path) {
  // Adding an index that is already open succeeds and changes neither the order nor the position.
  // A second copy in the list would be updated twice.
  for (const Order& order : orders_) {
    if (order.file->path() == path) return Status();
  }
  // A change pending from before the index was open would otherwise be
  // taken for a change of a key the index never saw.
  RETURN_IF_ERROR(Commit());
  std::unique_ptr<IndexFile> file;
  RETURN_IF_ERROR(IndexFile::Open(fs_, path, &file));
  KeyRule rule;
  std::string name;
  const IndexHeaderInfo& info = file->info();
  if (!ParseKeyExpression(info.expression, table_->fields(), &rule, &name) ||
      table_->fields()[static_cast<std::size_t>(rule.field)].type ==
          dbf::kMemo) {
    (void)file->Close();
    return Status::Fail(core::errors::CorruptIndex(path));
  }
  // The file's own key length and decimals are the truth for its keys.
  rule.length = info.key_length;
  rule.decimals = info.key_decimals;
  orders_.push_back(Order{std::move(file), rule});
  // The first index added takes control and moves to its top. Later ones are kept up to date but
  // leave order and position alone.
  if (controlling_ < 0) {
    controlling_ = static_cast<int>(orders_.size()) - 1;
    return GoTop();
  }
  return Status();
}

// Goes on after a failure so that no index stays open, and returns the first error. Nothing is
// committed here, so callers do that while the indexes can still be updated.
Status WorkArea::CloseIndexes() {
  Status first;
  for (Order& order : orders_) {
    Status s = order.file->Close();
    if (first.ok() && !s.ok()) first = s;
  }
  orders_.clear();
  controlling_ = -1;
  return first;
}

Status WorkArea::ClearIndexes() {
  RETURN_IF_ERROR(Commit());
  return CloseIndexes();
}

Status WorkArea::Seek(std::string_view key, bool* found) {
  RETURN_IF_ERROR(Commit());
  IndexEntry entry;
  bool hit = false;
  // REQUIRES a controlling order, since controlling_ is used as an index unchecked.
  RETURN_IF_ERROR(orders_[controlling_].file->Seek(key, &entry, &hit));
  RETURN_IF_ERROR(LoadEntry(entry, hit));
  found_ = hit;
  *found = hit;
  return Status();
}

Status WorkArea::Close() {
  if (table_ == nullptr) return Status();
  Status first = Commit();
  // Keeps the first error while the later steps still run.
  auto keep = [&first](const Status& s) {
    if (first.ok() && !s.ok()) first = s;
  };
  keep(CloseIndexes());
  keep(table_->Close());
  if (memo_ != nullptr) keep(memo_->Close());
  // A failed close keeps the files, so that the close after "Quit" can
  // still leave them consistent.
  RETURN_IF_ERROR(first);
  // Indexes created over the table as it closed hold what a build of them
  // would write now; they are noted with every file closed.
  const std::string table = table_->path();
  const std::uint64_t changes = table_->changes();
  // Taken out before Forget, which clears created_.
  std::vector<Created> created = std::move(created_);
  Forget();
  for (const Created& c : created) {
    // An index made at change count 3 is not noted if the table closed at 5, since it may have
    // been updated since.
    if (c.changes == changes) built_.Note(c.index, table, c.info);
  }
  return Status();
}

void WorkArea::CloseAfterFailure() {
  if (table_ == nullptr) return;
  // The pending record goes in as on any close, with its index entries, so
  // that the indexes still match the table.
  (void)Commit();
  for (Order& order : orders_) (void)order.file->Close();
  orders_.clear();
  controlling_ = -1;
  // In-place header writes first: they need no new space on a full disk.
  if (memo_ != nullptr) memo_->SaveHeaderAfterFailure();
  table_->CloseAfterFailure();
  if (memo_ != nullptr) memo_->CloseAfterFailure();
  Forget();
}

// A null table_ is what makes the area count as not in use. Both callers have emptied orders_ by
// then, so it is not touched here.
void WorkArea::Forget() {
  table_.reset();
  attached_version_.reset();
  created_.clear();
  memo_.reset();
  alias_.clear();
  eof_ = true;
  found_ = dirty_ = appended_ = false;
  recno_ = count_ = 0;
}

}  // namespace tablestore
