// Table creation from field lists and structure-description tables, and
// the copies of a table's structure and records.
#include <cstring>

#include "core/error_catalogue.h"
#include "tablestore/work_area.h"
#include "tablestore/workspace.h"
#include "text/number.h"
#include "text/text.h"

namespace tablestore {
namespace {

// The fields of a structure-description table.
const std::vector<FieldSpec>& StructureFields() {
  // The order is a contract: CreateFrom looks its columns up by these names and then uses them by
  // position, and CopyStructureExtended fills positions 0 to 3 of a table created from this list.
  static const std::vector<FieldSpec> kFields = {
      {"FIELD_NAME", "C", 10, 0},
      {"FIELD_TYPE", "C", 1, 0},
      {"FIELD_LEN", "N", 3, 0},
      {"FIELD_DEC", "N", 3, 0},
  };
  return kFields;
}

// Turns a field list into descriptors by the creation rules. Returns false
// with *argument_error when a type letter is unknown or a width or
// decimals value cannot be stored; false alone for an empty name.
bool ToDescriptors(const std::vector<FieldSpec>& entries,
                   std::vector<dbf::FieldDescriptor>* out,
                   bool* argument_error) {
  *argument_error = false;
  out->clear();
  for (const FieldSpec& entry : entries) {
    dbf::FieldDescriptor f;
    f.name = text::Upper(text::Trim(text::Ltrim(entry.name)));
    if (f.name.size() > dbf::kMaxNameLength) f.name.resize(dbf::kMaxNameLength);
    // Only the first byte of the type counts, in either case; an empty type becomes a zero byte
    // and ends in the default branch.
    const char type =
        text::UpperByte(entry.type.empty() ? '\0' : entry.type[0]);
    f.type = type;
    switch (type) {
      case dbf::kCharacter:
        f.width = entry.width;
        f.decimals = 0;
        if (f.width < 0 || f.width > dbf::kMaxCharacterWidth) {
          *argument_error = true;
          return false;
        }
        break;
      case dbf::kNumeric:
        f.width = entry.width;
        f.decimals = entry.decimals;
        if (f.width < 0 || f.width > dbf::kMaxNumericWidth || f.decimals < 0 ||
            f.decimals > dbf::kMaxNumericWidth) {
          *argument_error = true;
          return false;
        }
        break;
      case dbf::kMemo:
        f.width = dbf::kMemoWidth;
        f.decimals = 0;
        break;
      default:
        *argument_error = true;
        return false;
    }
    out->push_back(std::move(f));
  }
  // Names are checked only after every entry has passed, so a bad type or width anywhere in the
  // list wins over an empty name, even one before it: the caller reports the former and keeps
  // quiet about the latter.
  for (const dbf::FieldDescriptor& f : *out) {
    if (f.name.empty()) return false;
  }
  return true;
}

std::string RowText(const std::vector<std::uint8_t>& record,
                    const dbf::FieldDescriptor& f) {
  return std::string(reinterpret_cast<const char*>(record.data()) + f.offset,
                     static_cast<std::size_t>(f.width));
}

void PutText(std::vector<std::uint8_t>& record, const dbf::FieldDescriptor& f,
             std::string_view value) {
  // A longer value loses its tail and a shorter one is filled up with blanks: in a field of 10,
  // NAME is 4 bytes copied and 6 blanks. The whole field is overwritten, so callers can reuse one
  // record buffer.
  auto width = static_cast<std::size_t>(f.width);
  std::size_t n = std::min(width, value.size());
  // An empty view may hold a null pointer, which std::memcpy must not be given even for zero
  // bytes.
  if (n > 0) std::memcpy(record.data() + f.offset, value.data(), n);
  std::memset(record.data() + f.offset + n, ' ', width - n);
}

}  // namespace

// Checks the descriptors, then the record's size, then the alias, and only then touches a file, so
// a refused request leaves an existing table as it was. An OK status does not mean there is a
// table: an empty name, an unusable alias or an outcome other than kDone return OK too, so callers
// have to test *created.
Status Workspace::CreateFiles(const std::string& path,
                              const std::vector<FieldSpec>& fields,
                              const char* operation,
                              std::unique_ptr<TableFile>* table,
                              std::unique_ptr<MemoFile>* memo, bool* created) {
  *created = false;
  std::vector<dbf::FieldDescriptor> descriptors;
  bool argument_error = false;
  if (!ToDescriptors(fields, &descriptors, &argument_error)) {
    if (argument_error) {
      return core::Report(report_, core::errors::Argument(operation));
    }
    return Status();  // an empty name: no table, no report
  }
  // Starts at 1 for the deletion flag: fields of width 10 and 5 make a record of 16 bytes.
  std::size_t record_length = 1;
  bool has_memo = false;
  for (const dbf::FieldDescriptor& f : descriptors) {
    record_length += static_cast<std::size_t>(f.width);
    if (f.type == dbf::kMemo) has_memo = true;
  }
  if (descriptors.size() > dbf::kMaxFields ||
      record_length > dbf::kMaxRecordLength) {
    return core::Report(report_, core::errors::DataWidth(operation));
  }
  bool usable = false;
  RETURN_IF_ERROR(CheckAlias(path, &usable));
  if (!usable) return Status();
  auto create = [&]() -> Status {
    // Both pointers are emptied first so that a repeated run starts over, with no file of an
    // earlier try held while the same path is created again.
    table->reset();
    memo->reset();
    RETURN_IF_ERROR(
        TableFile::Create(fs_, path, descriptors, table, table_cache_blocks_));
    if (has_memo) {
      Status s = MemoFile::Create(fs_, core::WithExtension(path, ".dbt"), memo);
      if (!s.ok()) table->reset();
      return s;
    }
    return Status();
  };
  core::Outcome outcome;
  RETURN_IF_ERROR(core::RunReported(report_, create, &outcome));
  *created = outcome == core::Outcome::kDone;
  return Status();
}

// Closes the work area's table before anything is checked, so a refused creation leaves the area
// without one. The area gets the new files only when *created came back true.
Status Workspace::Create(std::string_view file,
                         const std::vector<FieldSpec>& fields) {
  RETURN_IF_ERROR(Close());
  std::string path = TablePath(file);
  std::unique_ptr<TableFile> table;
  std::unique_ptr<MemoFile> memo;
  bool created = false;
  RETURN_IF_ERROR(
      CreateFiles(path, fields, "__DBCREATE", &table, &memo, &created));
  if (!created) return Status();
  return Attach(current_, std::move(table), std::move(memo), AliasOf(path));
}

Status Workspace::CreateStructureTable(std::string_view file) {
  return Create(file, StructureFields());
}

// Reads the whole description into memory, closes it, and only then creates the new table. The
// area is closed first because the description may be the table still open there, as
// WriteStructureTable leaves it, and TableFile::Open asks for exclusive use.
Status Workspace::CreateFrom(std::string_view file, std::string_view from) {
  RETURN_IF_ERROR(Close());
  std::unique_ptr<TableFile> source;
  std::unique_ptr<MemoFile> source_memo;
  bool opened = false;
  RETURN_IF_ERROR(OpenFiles(TablePath(from), &source, &source_memo, &opened));
  if (!opened) {
    // The rows would be read from an empty work area.
    return core::Report(report_, core::errors::NotInUse("__DBCREATE"));
  }
  const auto& columns = source->fields();
  const dbf::FieldDescriptor* column[4] = {};
  for (std::size_t c = 0; c < 4; ++c) {
    const std::string& name = StructureFields()[c].name;
    for (const dbf::FieldDescriptor& f : columns) {
      // The search runs on after a match, so of two columns with one name the last is used. The
      // pointers lead into source->fields() and must not outlive source.
      if (f.name == name) column[c] = &f;
    }
    if (column[c] == nullptr) {
      return core::Report(report_, core::errors::NoVariable(name));
    }
  }
  std::vector<FieldSpec> fields;
  std::vector<std::uint8_t> record(source->record_length());
  // Record numbers start at 1. The deletion flag is not looked at, so a row marked deleted
  // describes a field like the others.
  for (std::int64_t i = 1; i <= source->record_count(); ++i) {
    RETURN_IF_ERROR(core::RunReported(
        report_, [&]() { return source->ReadRecord(i, record.data()); }));
    FieldSpec entry;
    entry.name = RowText(record, *column[0]);
    entry.type = RowText(record, *column[1]);
    entry.width =
        static_cast<int>(text::Val(RowText(record, *column[2])).value);
    entry.decimals =
        static_cast<int>(text::Val(RowText(record, *column[3])).value);
    // Character fields wider than 255 keep width div 256 in FIELD_DEC.
    if (!entry.type.empty() && (entry.type[0] == 'C' || entry.type[0] == 'c') &&
        entry.decimals != 0) {
      // FIELD_LEN 44 with FIELD_DEC 1 gives 44 + 1 * 256 = 300. The test takes both cases of the
      // letter because ToDescriptors turns it to upper case only later.
      entry.width += entry.decimals * 256;
      entry.decimals = 0;
    }
    fields.push_back(std::move(entry));
  }
  RETURN_IF_ERROR(
      core::RunReported(report_, [&]() { return source->Close(); }));
  if (source_memo != nullptr) {
    RETURN_IF_ERROR(
        core::RunReported(report_, [&]() { return source_memo->Close(); }));
  }
  // The files are let go before Create in case `file` and `from` name the same table; its rows are
  // in `fields` by now.
  source.reset();
  source_memo.reset();
  return Create(file, fields);
}

// A table made by a copy operation, while it is being written. The copy
// target lives in no work area, so when the copy ends early (the user quit
// after a failure) nothing else would close it: the guard closes it as the
// work areas are closed after a quit, keeping only whole records and a
// header that counts them.
namespace {
class CopyTarget {
 public:
  // Refers to the caller's pointers rather than owning the files, so once CloseCopy has emptied
  // them the destructor does nothing. Declare it after both pointers: locals are destroyed in
  // reverse order, and the guard needs them alive.
  CopyTarget(std::unique_ptr<TableFile>& table, std::unique_ptr<MemoFile>& memo)
      : table_(table), memo_(memo) {}
  ~CopyTarget() {
    if (table_ != nullptr) table_->CloseAfterFailure();
    if (memo_ != nullptr) memo_->CloseAfterFailure();
  }
  CopyTarget(const CopyTarget&) = delete;
  CopyTarget& operator=(const CopyTarget&) = delete;

 private:
  std::unique_ptr<TableFile>& table_;
  std::unique_ptr<MemoFile>& memo_;
};
}  // namespace

// Closes a table made by a copy operation, reporting failures.
static Status CloseCopy(core::ErrorReport& report,
                        std::unique_ptr<TableFile>& table,
                        std::unique_ptr<MemoFile>& memo) {
  // The pointers are emptied only at the end; a return before that leaves them set, and the
  // caller's CopyTarget closes the files instead.
  RETURN_IF_ERROR(core::RunReported(report, [&]() { return table->Close(); }));
  if (memo != nullptr) {
    RETURN_IF_ERROR(core::RunReported(report, [&]() { return memo->Close(); }));
  }
  table.reset();
  memo.reset();
  return Status();
}

Status Workspace::CopyStructure(std::string_view file) {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("__DBCOPYSTRUCT", &a));
  if (a == nullptr) return Status();
  std::string path = TablePath(file);
  std::unique_ptr<TableFile> table;
  std::unique_ptr<MemoFile> memo;
  bool created = false;
  RETURN_IF_ERROR(CreateFiles(path, Structure(), "__DBCOPYSTRUCT", &table,
                              &memo, &created));
  if (!created) return Status();
  CopyTarget target(table, memo);
  return CloseCopy(report_, table, memo);
}

Status Workspace::CopyStructureExtended(std::string_view file, bool* done) {
  if (done != nullptr) *done = false;
  // Unlike Copy and CopyStructure, this reports nothing when no table is in use; the caller learns
  // it from *done, which turns true only after the new table is closed.
  if (!InUse()) return Status();
  std::vector<FieldSpec> described = Structure();
  std::string path = TablePath(file);
  std::unique_ptr<TableFile> table;
  std::unique_ptr<MemoFile> memo;
  bool created = false;
  RETURN_IF_ERROR(CreateFiles(path, StructureFields(), "__DBCOPYXSTRUCT",
                              &table, &memo, &created));
  if (!created) return Status();
  CopyTarget target(table, memo);
  const auto& columns = table->fields();
  std::vector<std::uint8_t> record(table->record_length(), ' ');
  std::int64_t n = 0;
  for (const FieldSpec& f : described) {
    int length = f.width;
    int decimals = f.decimals;
    if (f.type[0] == dbf::kCharacter && f.width > 255) {
      // FIELD_LEN has three digits, so a wide character field is split over two columns: 300
      // becomes length 300 % 256 = 44 and decimals 300 / 256 = 1, which CreateFrom joins again.
      length = f.width % 256;
      decimals = f.width / 256;
    } else if (f.type[0] == dbf::kMemo) {
      length = dbf::kMemoWidth;
      decimals = 0;
    }
    record[0] = dbf::kLive;
    PutText(record, columns[0], f.name);
    PutText(record, columns[1], f.type);
    PutText(record, columns[2], text::Str(length, 3, 0));
    PutText(record, columns[3], text::Str(decimals, 3, 0));
    ++n;
    RETURN_IF_ERROR(core::RunReported(
        report_, [&]() { return table->WriteRecord(n, record.data()); }));
  }
  RETURN_IF_ERROR(CloseCopy(report_, table, memo));
  if (done != nullptr) *done = true;
  return Status();
}

Status Workspace::Copy(std::string_view file) {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("COPY TO", &a));
  if (a == nullptr) return Status();
  std::string path = TablePath(file);
  std::unique_ptr<TableFile> table;
  std::unique_ptr<MemoFile> memo;
  bool created = false;
  RETURN_IF_ERROR(
      CreateFiles(path, Structure(), "COPY TO", &table, &memo, &created));
  if (!created) return Status();
  CopyTarget target(table, memo);
  const auto& fields = a->fields();
  // Without memos the two records have the same layout, as the target was created from
  // Structure(), and are copied byte for byte. With memos they cannot be: a block number in the
  // source record points into the source's .dbt, not the target's.
  bool by_field = a->memo() != nullptr || memo != nullptr;
  std::vector<std::uint8_t> record(table->record_length());
  std::string value;
  std::int64_t n = 0;
  RETURN_IF_ERROR(core::RunReported(report_, [&]() { return a->GoTop(); }));
  // Records come in the order GoTop and Skip give them and are numbered from 1 without gaps in the
  // target.
  while (!a->eof()) {
    const std::uint8_t* source = a->record();
    if (!by_field) {
      std::memcpy(record.data(), source, record.size());
    } else {
      // Field by field, as replaces: memo texts are written anew.
      record.assign(record.size(), ' ');
      // A deleted record stays deleted in the copy; any other flag byte becomes kLive.
      record[0] = source[0] == dbf::kDeleted ? dbf::kDeleted : dbf::kLive;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const dbf::FieldDescriptor& f = fields[i];
        const dbf::FieldDescriptor& to = table->fields()[i];
        std::string_view bytes(reinterpret_cast<const char*>(source) + f.offset,
                               static_cast<std::size_t>(f.width));
        if (f.type == dbf::kCharacter) {
          PutText(record, to, bytes);
        } else if (f.type == dbf::kNumeric) {
          // The number is parsed and formatted anew, so its bytes can differ from the source's.
          PutText(record, to,
                  text::Str(text::Val(bytes).value, to.width, to.decimals));
        } else {
          Field field{current_, static_cast<int>(i), f.type,
                      f.width,  f.decimals,          a->generation()};
          RETURN_IF_ERROR(Memo(field, &value));
          std::uint32_t block = 0;
          // The text is appended to the target's memo file, and the block it starts at becomes the
          // reference in the record. An empty text writes nothing and is stored as block 0.
          RETURN_IF_ERROR(core::RunReported(
              report_, [&]() { return memo->Write(value, &block); }));
          dbf::EncodeMemoReference(
              block, std::span(record.data() + to.offset,
                               static_cast<std::size_t>(to.width)));
        }
      }
    }
    ++n;
    RETURN_IF_ERROR(core::RunReported(
        report_, [&]() { return table->WriteRecord(n, record.data()); }));
    RETURN_IF_ERROR(core::RunReported(report_, [&]() { return a->Skip(); }));
  }
  return CloseCopy(report_, table, memo);
}

}  // namespace tablestore
