/*
 * Offers numbered work areas to callers and puts the error report between them and WorkArea. An
 * operation looks up the current area, or the area a Field names, and runs the WorkArea call
 * through RunReported, so a failure is put to the report before it reaches the caller. A Field
 * carries the generation of the table it came from, which stops it from matching once another
 * table is attached. Passes over records run caller code that may select or close areas, so they
 * look up their area again around each call.
 */
#include "tablestore/workspace.h"

#include <algorithm>
#include <cstring>

#include "core/error_catalogue.h"
#include "tablestore/work_area.h"
#include "text/text.h"

namespace tablestore {

// A cache size of 0 selects the default. The built-index notes belong to the workspace and are
// shared by its areas, so an index noted when one area closes can be taken up in another.
Workspace::Workspace(core::FileSystem& fs, core::ErrorReport& report,
                     std::size_t table_cache_blocks)
    : fs_(fs),
      report_(report),
      table_cache_blocks_(table_cache_blocks != 0 ? table_cache_blocks
                                                  : TableFile::kCacheBlocks),
      built_indexes_(std::make_unique<BuiltIndexes>(fs)) {}

// Tables still open are closed on the path that asks nothing; areas already closed are passed by.
Workspace::~Workspace() { CloseAllAfterQuit(); }

// Areas count from 1, so area 1 is areas_[0]. A closed area keeps its WorkArea object, hence the
// in_use() test; callers get null for out of range, never used and closed alike.
WorkArea* Workspace::AreaAt(int area) const {
  if (area < 1 || static_cast<std::size_t>(area) > areas_.size()) {
    return nullptr;
  }
  WorkArea* a = areas_[static_cast<std::size_t>(area - 1)].get();
  return a != nullptr && a->in_use() ? a : nullptr;
}

// REQUIRES area >= 1, since area - 1 becomes unsigned. Growing the vector moves just the pointers,
// so a WorkArea* held elsewhere stays valid.
WorkArea& Workspace::Slot(int area) {
  auto index = static_cast<std::size_t>(area - 1);
  if (areas_.size() <= index) areas_.resize(index + 1);
  if (areas_[index] == nullptr) {
    areas_[index] = std::make_unique<WorkArea>(fs_, report_, *built_indexes_);
  }
  return *areas_[index];
}

WorkArea* Workspace::FieldArea(const Field& field) const {
  WorkArea* a = AreaAt(field.area);
  // Without the generation test, a Field taken before the area got a new table would read that
  // table's bytes at a position meant for the old one.
  if (a == nullptr || a->generation() != field.generation) return nullptr;
  return a;
}

Status Workspace::CurrentOrReport(const char* operation, WorkArea** out) {
  *out = AreaAt(current_);
  if (*out != nullptr) return Status();
  // The result may be ok with *out still null. Callers therefore test both: a failed Status ends
  // the run, a null area skips the operation.
  return core::Report(report_, core::errors::NotInUse(operation));
}

// --- Work areas -----------------------------------------------------------

void Workspace::Select(int area) {
  if (area == 0) {
    area = LowestEmptyArea();
  }
  // A number out of range is ignored, and the current area stays selected.
  if (area >= 1 && area <= kMaxAreas) current_ = area;
}

int Workspace::LowestEmptyArea() const {
  for (int i = 1; i <= kMaxAreas; ++i) {
    if (AreaAt(i) == nullptr) return i;
  }
  // With every area taken this returns the last one, although it is in use.
  return kMaxAreas;
}

bool Workspace::InUse() const { return AreaAt(current_) != nullptr; }

bool Workspace::AliasTaken(const std::string& alias) const {
  for (const auto& a : areas_) {
    if (a != nullptr && a->in_use() && a->alias() == alias) return true;
  }
  return false;
}

Status Workspace::CheckAlias(const std::string& path, bool* usable) {
  *usable = false;
  std::string alias = AliasOf(path);
  char first = alias.empty() ? '\0' : alias[0];
  // Lower-case letters are refused as well, so this relies on AliasOf giving upper case. A table
  // "9cars.dbf" fails on its first character, and an empty alias fails through the '\0'.
  if (!((first >= 'A' && first <= 'Z') || first == '_')) {
    return core::Report(report_, core::errors::IllegalAlias(alias));
  }
  if (AliasTaken(alias)) {
    return core::Report(report_, core::errors::AliasInUse(alias));
  }
  *usable = true;
  return Status();
}

Status Workspace::OpenFiles(const std::string& path,
                            std::unique_ptr<TableFile>* table,
                            std::unique_ptr<MemoFile>* memo, bool* opened) {
  auto open = [&]() -> Status {
    // The report may run this again on Retry. Both files are dropped first, because a table is
    // opened for exclusive use and a leftover from the last attempt could block the new one.
    table->reset();
    memo->reset();
    RETURN_IF_ERROR(TableFile::Open(fs_, path, table, table_cache_blocks_));
    if ((*table)->has_memo()) {
      Status s = MemoFile::Open(fs_, core::WithExtension(path, ".dbt"), memo);
      // A table whose memo file cannot be opened is not kept, so the caller gets both files or
      // neither.
      if (!s.ok()) table->reset();
      return s;
    }
    return Status();
  };
  core::Outcome outcome;
  RETURN_IF_ERROR(core::RunReported(report_, open, &outcome));
  *opened = outcome == core::Outcome::kDone;
  if (!*opened) {
    table->reset();
    memo->reset();
  }
  return Status();
}

Status Workspace::Use(std::string_view table, bool* opened) {
  // Set before any return, so *opened is false on every early exit, including those with an ok
  // Status.
  if (opened != nullptr) *opened = false;
  // The current table goes first, so it stays closed even if the new one cannot be opened. It also
  // frees the alias, so a table can be opened again in its own area.
  RETURN_IF_ERROR(Close());
  std::string path = TablePath(table);
  bool usable = false;
  RETURN_IF_ERROR(CheckAlias(path, &usable));
  if (!usable) return Status();
  std::unique_ptr<TableFile> file;
  std::unique_ptr<MemoFile> memo;
  bool ok = false;
  RETURN_IF_ERROR(OpenFiles(path, &file, &memo, &ok));
  if (!ok) return Status();
  RETURN_IF_ERROR(
      Attach(current_, std::move(file), std::move(memo), AliasOf(path)));
  if (opened != nullptr) *opened = true;
  return Status();
}

Status Workspace::Attach(int area, std::unique_ptr<TableFile> table,
                         std::unique_ptr<MemoFile> memo, std::string alias) {
  WorkArea& a = Slot(area);
  std::uint64_t generation = next_generation_++;
  return core::RunReported(report_, [&]() {
    // On a retry the files have already been moved into the area, and only the positioning on
    // record 1 is left to repeat. The area must be empty on entry, or the new files would not be
    // taken.
    if (a.in_use()) return a.GoTo(1);
    return a.Attach(std::move(table), std::move(memo), std::move(alias),
                    generation);
  });
}

Status Workspace::Close() {
  WorkArea* a = AreaAt(current_);
  if (a == nullptr) return Status();
  return core::RunReported(report_, [&]() { return a->Close(); });
}

Status Workspace::CloseAll() {
  bool any = false;
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    WorkArea* a = areas_[i].get();
    if (a == nullptr || !a->in_use()) continue;
    any = true;
    // If this fails, the loop stops: the remaining areas stay open and the current area is
    // unchanged.
    RETURN_IF_ERROR(core::RunReported(report_, [&]() { return a->Close(); }));
  }
  // With no table open anywhere, nothing changes, not even the area.
  if (any) current_ = 1;
  return Status();
}

void Workspace::CloseAllAfterQuit() {
  for (auto& a : areas_) {
    if (a != nullptr) a->CloseAfterFailure();
  }
}

// --- Position --------------------------------------------------------------

Status Workspace::GoTop() {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("DBGOTOP", &a));
  if (a == nullptr) return Status();
  return core::RunReported(report_, [&]() { return a->GoTop(); });
}

Status Workspace::GoTo(std::int64_t record) {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("DBGOTO", &a));
  if (a == nullptr) return Status();
  // Any number is accepted; one outside 1..count leads to end of file rather than to an error.
  return core::RunReported(report_, [&]() { return a->GoTo(record); });
}

Status Workspace::Skip() {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("DBSKIP", &a));
  if (a == nullptr) return Status();
  return core::RunReported(report_, [&]() { return a->Skip(); });
}

bool Workspace::Eof() const {
  WorkArea* a = AreaAt(current_);
  // No table counts as end of file, so a loop that runs until Eof() ends at once.
  return a == nullptr || a->eof();
}

std::int64_t Workspace::RecNo() const {
  WorkArea* a = AreaAt(current_);
  return a == nullptr ? 0 : a->recno();
}

std::int64_t Workspace::RecCount() const {
  WorkArea* a = AreaAt(current_);
  // Includes a record that was appended but not yet written.
  return a == nullptr ? 0 : a->count();
}

bool Workspace::Found() const {
  WorkArea* a = AreaAt(current_);
  return a != nullptr && a->found();
}

bool Workspace::Deleted() const {
  WorkArea* a = AreaAt(current_);
  return a != nullptr && !a->eof() && a->record()[0] == dbf::kDeleted;
}

// --- Fields ----------------------------------------------------------------

Status Workspace::FieldOf(std::string_view name, Field* field) {
  return core::RunReported(report_, [&]() -> Status {
    WorkArea* a = AreaAt(current_);
    if (a != nullptr) {
      // Blanks around the name are dropped and case is ignored, as the field list holds upper-case
      // names.
      std::string upper = text::Upper(text::Trim(name));
      const auto& fields = a->fields();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name != upper) continue;
        field->area = current_;
        field->index = static_cast<int>(i);
        field->type = fields[i].type;
        field->width = fields[i].width;
        field->decimals = fields[i].decimals;
        // Ties the handle to this opening of the table; FieldArea compares it on each use.
        field->generation = a->generation();
        return Status();
      }
    }
    // Reached with no table in use as well as with an unknown name. If the error is passed over,
    // *field keeps what it held.
    return Status::Fail(core::errors::NoVariable(text::Upper(name)));
  });
}

std::vector<FieldSpec> Workspace::Structure() const {
  std::vector<FieldSpec> out;
  WorkArea* a = AreaAt(current_);
  if (a == nullptr) return out;
  for (const dbf::FieldDescriptor& f : a->fields()) {
    // Character fields are listed with 0 decimals, whatever the descriptor holds.
    out.push_back(FieldSpec{f.name, std::string(1, f.type), f.width,
                            f.type == dbf::kCharacter ? 0 : f.decimals});
  }
  return out;
}

std::string_view Workspace::Text(const Field& field) const {
  WorkArea* a = FieldArea(field);
  if (a == nullptr) return {};
  const dbf::FieldDescriptor& f =
      a->fields()[static_cast<std::size_t>(field.index)];
  // The view points into the record buffer, so the next move or Replace in that area changes what
  // it shows. Copy it to keep it. At end of file it shows blanks.
  return std::string_view(reinterpret_cast<const char*>(a->record()) + f.offset,
                          static_cast<std::size_t>(f.width));
}

text::Number Workspace::Num(const Field& field) const {
  text::Number n = text::Val(Text(field));
  // The handle's width and decimals replace those found in the text, so the number is shown as the
  // field declares it and not as it happens to be written.
  n.width = field.width;
  n.decimals = field.decimals;
  return n;
}

Status Workspace::Memo(const Field& field, std::string* out) {
  out->clear();
  WorkArea* a = FieldArea(field);
  if (a == nullptr || a->eof()) return Status();
  std::string_view ref = Text(field);
  std::uint32_t block = 0;
  return core::RunReported(report_, [&]() -> Status {
    if (!dbf::DecodeMemoReference(
            std::span(reinterpret_cast<const std::uint8_t*>(ref.data()),
                      ref.size()),
            &block)) {
      return Status::Fail(
          core::errors::Corrupt(a->table().path(), /*can_retry=*/false));
    }
    // Block 0 means the record has no memo value: *out stays empty and the result is ok.
    if (block == 0) return Status();
    // A memo field refers to a block, but no memo file is attached to read it from.
    if (a->memo() == nullptr) {
      return Status::Fail(
          core::errors::Corrupt(a->table().path(), /*can_retry=*/false));
    }
    return a->memo()->Read(block, out);
  });
}

// Runs `store` under the error report until it succeeds or the user quits. `store` must stand
// being run again, as Retry repeats it from the start. A Field whose table is gone is reported as
// not in use.
template <typename Store>
Status Workspace::ReplaceReported(const Field& field, const Store& store) {
  WorkArea* a = FieldArea(field);
  if (a == nullptr) {
    return core::Report(report_, core::errors::NotInUse("REPLACE"));
  }
  for (;;) {
    // A replace at end of file does nothing and succeeds.
    if (a->eof()) return Status();
    core::Outcome outcome;
    RETURN_IF_ERROR(core::RunReported(
        report_, [&]() { return store(*a); }, &outcome));
    if (outcome == core::Outcome::kDone) return Status();
    // A value passed over counts as a replace of a field that does not
    // exist; only Retry (the whole replace again) or Quit are offered.
    core::Error missing = core::errors::NoVariable(
        a->fields()[static_cast<std::size_t>(field.index)].name);
    for (;;) {
      core::Answer answer = report_.Ask(missing);
      if (answer == core::Answer::kQuit) {
        return Status::Quit(missing, core::ActiveRoutines());
      }
      // Leaves the inner loop, so the outer one runs `store` again. Any answer other than Quit or
      // Retry puts the same question once more.
      if (answer == core::Answer::kRetry) break;
    }
  }
}

namespace {

// Stores `value` blank-padded or cut to the field's width.
void StoreCharacter(std::uint8_t* record, const dbf::FieldDescriptor& f,
                    std::string_view value) {
  auto width = static_cast<std::size_t>(f.width);
  std::size_t n = std::min(width, value.size());
  std::uint8_t* dest = record + f.offset;
  // The value may lie in the record buffer itself; data() may be null.
  if (n > 0) std::memmove(dest, value.data(), n);
  // Padding comes after the move: a value lying in this same field could otherwise be blanked
  // before it is read.
  std::memset(dest + n, ' ', width - n);
}

// Stores `value` in the field's display width; false when it does not fit
// (the field then holds asterisks).
bool StoreNumber(std::uint8_t* record, const dbf::FieldDescriptor& f,
                 double value) {
  std::string digits = text::Str(value, f.width, f.decimals);
  // Copied before the fit is known, so a number too wide leaves asterisks in the record.
  std::memcpy(record + f.offset, digits.data(), digits.size());
  return digits.empty() || digits.find_first_not_of('*') != std::string::npos;
}

}  // namespace

Status Workspace::Replace(const Field& field, std::string_view value) {
  // The common case, a character field of a record in place, cannot fail,
  // so it needs none of the report machinery.
  if (WorkArea* a = FieldArea(field); a != nullptr && !a->eof()) {
    const dbf::FieldDescriptor& f =
        a->fields()[static_cast<std::size_t>(field.index)];
    if (f.type == dbf::kCharacter) {
      // MutableRecord marks the record as changed; the bytes reach the table and the indexes at
      // the next Commit.
      StoreCharacter(a->MutableRecord(), f, value);
      return Status();
    }
  }
  // What is left here is a numeric or memo field, some other type, end of file, or a Field whose
  // table is gone.
  return ReplaceReported(field, [&](WorkArea& a) -> Status {
    const dbf::FieldDescriptor& f =
        a.fields()[static_cast<std::size_t>(field.index)];
    if (f.type == dbf::kNumeric) {
      return Status::Fail(core::errors::DataType(f.name));
    }
    if (f.type == dbf::kMemo) {
      std::uint32_t block = 0;
      if (a.memo() == nullptr) {
        return Status::Fail(
            core::errors::Corrupt(a.table().path(), /*can_retry=*/false));
      }
      // The memo value is written first and the reference stored only if that worked, so a failed
      // write leaves the record pointing at its old value.
      RETURN_IF_ERROR(a.memo()->Write(value, &block));
      dbf::EncodeMemoReference(block,
                               std::span(a.MutableRecord() + f.offset,
                                         static_cast<std::size_t>(f.width)));
      return Status();
    }
    // Types other than numeric and memo are stored as plain padded text.
    StoreCharacter(a.MutableRecord(), f, value);
    return Status();
  });
}

Status Workspace::Replace(const Field& field, double value) {
  // A number that fits, in a record in place: nothing to report.
  if (WorkArea* a = FieldArea(field); a != nullptr && !a->eof()) {
    const dbf::FieldDescriptor& f =
        a->fields()[static_cast<std::size_t>(field.index)];
    // With width 5 and 2 decimals, 1234.5 needs 7 characters, so StoreNumber fills the field with
    // asterisks and returns false. The code below then stores it again, this time reporting the
    // width error.
    if (f.type == dbf::kNumeric && StoreNumber(a->MutableRecord(), f, value)) {
      return Status();
    }
  }
  return ReplaceReported(field, [&](WorkArea& a) -> Status {
    const dbf::FieldDescriptor& f =
        a.fields()[static_cast<std::size_t>(field.index)];
    if (f.type != dbf::kNumeric) {
      return Status::Fail(core::errors::DataType(f.name));
    }
    if (!StoreNumber(a.MutableRecord(), f, value)) {
      return Status::Fail(core::errors::DataWidth(f.name));
    }
    return Status();
  });
}

// --- Records ---------------------------------------------------------------

Status Workspace::Append() {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("DBAPPEND", &a));
  if (a == nullptr) return Status();
  return core::RunReported(report_, [&]() { return a->Append(); });
}

Status Workspace::Delete() {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("DBDELETE", &a));
  // Needs no report around it, as it changes one byte in the buffer and writes nothing.
  if (a != nullptr) a->Delete();
  return Status();
}

// Starting at 1 makes the pack read every record, for callers that do not know where the first
// deleted one is.
Status Workspace::Pack() { return Pack(1); }

Status Workspace::Pack(std::int64_t first_marked) {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("__DBPACK", &a));
  if (a == nullptr) return Status();
  return core::RunReported(report_,
                           [&]() { return a->Pack(false, first_marked); });
}

Status Workspace::Zap() {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("__DBZAP", &a));
  if (a == nullptr) return Status();
  // With drop_all set, the second argument is not looked at.
  return core::RunReported(report_, [&]() { return a->Pack(true, 1); });
}

Status Workspace::Eval(const std::function<Status()>& action,
                       const std::function<bool()>& condition) {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("DBEVAL", &a));
  if (a == nullptr) return Status();
  std::uint64_t generation = a->generation();
  int area = current_;
  RETURN_IF_ERROR(core::RunReported(report_, [&]() { return a->GoTop(); }));
  // The action may select another area; the walk stays in this one, and
  // stops if the action closed its table.
  for (;;) {
    // Looked up by number each round, with the generation checked, since the action may have
    // closed the table or put another in its place.
    a = AreaAt(area);
    if (a == nullptr || a->generation() != generation || a->eof()) break;
    // An empty condition accepts every record. An error from the action ends the walk and goes to
    // the caller without being reported here.
    if (!condition || condition()) RETURN_IF_ERROR(action());
    a = AreaAt(area);
    if (a == nullptr || a->generation() != generation) break;
    // Skips from wherever the action left the position. If the action changed the controlling key,
    // Skip commits it and goes on from the new place in the index.
    RETURN_IF_ERROR(core::RunReported(report_, [&]() { return a->Skip(); }));
  }
  return Status();
}

Status Workspace::RunPasses(int area, std::uint64_t generation,
                            std::int64_t first, std::int64_t last,
                            std::span<const RecordPass> passes) {
  for (const RecordPass& pass : passes) {
    for (std::int64_t record = first; record <= last; ++record) {
      WorkArea* a = AreaAt(area);
      if (a == nullptr || a->generation() != generation) return Status();
      // After a pass the position is at the end of the window, so the next pass goes back to
      // `first`. This also corrects an action that moved away, and GoTo commits the changed record
      // before leaving it.
      if (a->eof() || a->recno() != record) {
        RETURN_IF_ERROR(
            core::RunReported(report_, [&]() { return a->GoTo(record); }));
        // The table has become shorter than the window, so this pass ends and the next one starts
        // again at `first`.
        if (a->eof()) break;
      }
      if (!pass.condition || pass.condition()) RETURN_IF_ERROR(pass.action());
    }
  }
  return Status();
}

Status Workspace::EvalPasses(std::span<const RecordPass> passes) {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("DBEVAL", &a));
  if (a == nullptr) return Status();
  const int area = current_;
  // With an index in control the records of a window are not neighbours in the file, so each pass
  // walks the whole table in index order instead.
  if (a->has_order()) {
    for (const RecordPass& pass : passes) {
      // An earlier action may have selected another area, and Eval works on the current one.
      Select(area);
      RETURN_IF_ERROR(Eval(pass.action, pass.condition));
    }
    return Status();
  }
  const std::uint64_t generation = a->generation();
  // Taken once, so records appended by the actions are not visited.
  const std::int64_t count = a->count();
  const std::int64_t window = a->table().window_records();
  // With 250 records and a window of 100, the passes run over 1-100, 101-200 and 201-250. All
  // passes finish a window before the next begins, so its blocks can stay in the cache. An action
  // therefore must not rely on an earlier pass having reached later records.
  for (std::int64_t first = 1; first <= count; first += window) {
    RETURN_IF_ERROR(RunPasses(area, generation, first,
                              std::min(count, first + window - 1), passes));
  }
  a = AreaAt(area);
  if (a == nullptr || a->generation() != generation) return Status();
  // Moves past the last record counted at the start, which also commits a change still pending in
  // the buffer.
  return core::RunReported(report_, [&]() { return a->GoTo(count + 1); });
}

Status Workspace::Locate(const std::function<bool()>& condition) {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("__DBLOCATE", &a));
  if (a == nullptr) return Status();
  RETURN_IF_ERROR(core::RunReported(report_, [&]() { return a->GoTop(); }));
  while (!a->eof()) {
    if (condition()) {
      // Set after the move, because GoTop and Skip both clear the flag. The position stays on the
      // matching record.
      a->set_found(true);
      return Status();
    }
    RETURN_IF_ERROR(core::RunReported(report_, [&]() { return a->Skip(); }));
  }
  a->set_found(false);
  return Status();
}

// --- Indexes
// ------------------------------------------------------------------

Status Workspace::CreateIndex(std::string_view file,
                              std::string_view expression) {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("DBCREATEINDEX", &a));
  if (a == nullptr) return Status();
  std::string path = core::WithExtensionIfNone(file, ".ntx");
  return core::RunReported(report_, [&]() {
    // The unique setting is read when the index is made and stored in its header; changing it
    // later leaves this index as it is.
    return a->CreateIndex(path, expression, unique_indexing_);
  });
}

Status Workspace::OrdListClear() {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("ORDLISTCLEAR", &a));
  if (a == nullptr) return Status();
  // A pending change is committed before the indexes close, so their entries include it.
  return core::RunReported(report_, [&]() { return a->ClearIndexes(); });
}

Status Workspace::OrdListAdd(std::string_view file) {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("ORDLISTADD", &a));
  if (a == nullptr) return Status();
  // The extension is added before the call because AddIndex recognises an index already open by
  // comparing paths as text.
  std::string path = core::WithExtensionIfNone(file, ".ntx");
  return core::RunReported(report_, [&]() { return a->AddIndex(path); });
}

// The caller passes a function, not a finished key, since the key's form depends on the
// controlling order's rule, known only once the area has been found.
Status Workspace::SeekKey(const std::function<std::string(const KeyRule&)>& key,
                          bool* found) {
  bool hit = false;
  if (found != nullptr) *found = false;
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("DBSEEK", &a));
  if (a == nullptr) return Status();
  auto seek = [&]() -> Status {
    RETURN_IF_ERROR(a->Commit());
    // This test protects order_rule() and Seek below, which both index the order list with no
    // check of their own.
    if (!a->has_order()) return Status::Fail(core::errors::NotIndexed());
    return a->Seek(key(a->order_rule()), &hit);
  };
  RETURN_IF_ERROR(core::RunReported(report_, seek));
  if (found != nullptr) *found = hit;
  return Status();
}

Status Workspace::Seek(std::string_view key, bool* found) {
  return SeekKey(
      [&](const KeyRule& rule) {
        // Cut as MakeKey cuts stored keys: with length 4, "SMITH" is sought as "SMIT". A shorter
        // key is not padded, and its case is left alone even for an upper() index.
        return std::string(key.substr(
            0, std::min(key.size(), static_cast<std::size_t>(rule.length))));
      },
      found);
}

Status Workspace::Seek(double key, bool* found) {
  return SeekKey(
      [&](const KeyRule& rule) {
        // Uses the same conversion as the stored keys, so the bytes agree, negative numbers
        // included.
        return NumericKey(key, rule.length, rule.decimals);
      },
      found);
}

}  // namespace tablestore
