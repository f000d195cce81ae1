// The table store as the stages see it: numbered work areas, each holding
// one open table with its memo file and index files, and every record
// operation the stages use. All operations act on the current work area
// unless they take a Field, which names its own area.
//
// Failures: every operation that can fail hands its Error to the error
// report given at construction and carries out the answer. It returns OK
// when it succeeded or the user chose "Default" (the operation then gave up
// as its contract says), and a quit Status when the user chose "Quit"; the
// caller returns that Status unchanged (RETURN_IF_ERROR).
//
// Run-wide settings fixed here: tables are opened for exclusive use, records
// marked deleted are never hidden, soft search is off.
#ifndef AFFILNET_TABLESTORE_WORKSPACE_H_
#define AFFILNET_TABLESTORE_WORKSPACE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_report.h"
#include "core/file_system.h"
#include "core/status.h"
#include "tablestore/pass_fusion.h"
#include "text/number.h"

namespace tablestore {

using core::Status;

class BuiltIndexes;
class WorkArea;
class TableFile;
class MemoFile;
struct KeyRule;

// One field of a table to create: name, type letter ('C', 'N', 'M'; either
// case), width and decimals, as a structure-description row gives them.
struct FieldSpec {
  std::string name;
  std::string type;
  int width = 0;
  int decimals = 0;
};

// A field of the table open in a work area, found by name once
// (Workspace::FieldOf). Valid until that work area's table is closed.
struct Field {
  int area = 0;
  int index = -1;  // position in the table's field list
  char type = 0;   // 'C', 'N' or 'M'
  int width = 0;
  int decimals = 0;
  std::uint64_t generation = 0;  // identifies the open table
};

class Workspace {
 public:
  // Work areas 1..kMaxAreas; area 1 is current at the start.
  static constexpr int kMaxAreas = 65534;

  // Each open table caches `table_cache_blocks` blocks of 64 KiB (0: as
  // many as a table file does by default).
  Workspace(core::FileSystem& fs, core::ErrorReport& report,
            std::size_t table_cache_blocks = 0);
  // Closes every table, as CloseAllAfterQuit does.
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  core::FileSystem& file_system() { return fs_; }
  core::ErrorReport& report() { return report_; }

  // --- Work areas -------------------------------------------------------

  // DBSELECTAREA: makes `area` current; 0 selects the lowest-numbered empty
  // area. The table open there keeps its position.
  void Select(int area);
  int current_area() const { return current_; }
  bool InUse() const;  // a table is open in the current area

  // DBUSEAREA: closes what the current area holds (commit, header write when
  // due, memo and index files closed), then opens `table` (".dbf" added when
  // the name has no extension) positioned on record 1 with no index.
  // *opened (may be null) is false when the open failed and was passed over
  // with "Default": the area is then empty.
  Status Use(std::string_view table, bool* opened = nullptr);
  // Closes the table of the current area, if any.
  Status Close();
  // DBCLOSEALL: closes the table in every area; area 1 becomes current.
  Status CloseAll();
  // After "Quit": closes every table without asking the user anything.
  // Files are left complete and consistent with their headers; write
  // failures shorten a table to the records that reached the disk.
  void CloseAllAfterQuit();

  // --- Position ----------------------------------------------------------

  // Commit, then move (in the controlling order when there is one).
  Status GoTop();                    // DBGOTOP
  Status GoTo(std::int64_t record);  // DBGOTO; outside 1..count: end position
  Status Skip();                     // DBSKIP 1

  bool Eof() const;            // true in an empty area
  std::int64_t RecNo() const;  // count + 1 at the end position; 0 if empty
  std::int64_t RecCount() const;
  bool Found() const;    // false in an empty area
  bool Deleted() const;  // the current record is marked deleted

  // --- Fields ------------------------------------------------------------

  // Finds a field of the current area's table by name, in any case. A name
  // that is no field reports BASE/1003 "Variable does not exist" (the name
  // in upper case; retry, no default).
  Status FieldOf(std::string_view name, Field* field);
  // Field list of the current table; empty when the area is empty.
  std::vector<FieldSpec> Structure() const;

  // Reads from the record buffer of the field's area; at the end position
  // every field reads blank. REQUIRES: the field is valid.
  std::string_view Text(const Field& field) const;  // 'C': all width bytes
  text::Number Num(const Field& field) const;       // 'N': VAL of the bytes
  // 'M': the memo text (empty for block 0). A bad reference reports
  // DBFNTX/1012; passed over, *out is empty.
  Status Memo(const Field& field, std::string* out);

  // Replace: the value goes into the record buffer of the field's area
  // (memo texts into the memo file at once); the record reaches the table
  // file when committed. The value may be a view into that buffer, as Text
  // gives it. At the end position nothing happens. A text for a
  // numeric field, or a number for a character or memo field, reports
  // DBFNTX/1020; a number too wide stores asterisks and reports DBFNTX/1021;
  // either passed over is followed by BASE/1003 (quit or retry the replace).
  Status Replace(const Field& field, std::string_view value);
  Status Replace(const Field& field, double value);

  // --- Records -------------------------------------------------------------

  Status Append();  // DBAPPEND: commit, add a blank record, make it current
  Status Delete();  // DBDELETE: mark the current record deleted
  Status Pack();    // __DBPACK: remove deleted records, rebuild indexes, top
  // Pack for a caller that knows no record before `first_marked` is marked
  // deleted (it marked every one itself): those records stay where they
  // are and are not read. Past the last record, no record is read.
  Status Pack(std::int64_t first_marked);
  // DBEVAL over every record from the top: `action` runs on each record for
  // which `condition` (when given) is true. Ends at the end position.
  Status Eval(const std::function<Status()>& action,
              const std::function<bool()>& condition = nullptr);
  // As Eval of each pass in turn, for passes whose actions read and change
  // only the current record of this area (REQUIRES). They run window by
  // window: every pass over as many records as the table's cache holds,
  // then the next window, so that each block of the table is read and
  // written once for all the passes rather than once per pass. With a
  // controlling order they run one Eval after the other. Ends at the end
  // position.
  Status EvalPasses(std::span<const RecordPass> passes);
  // __DBLOCATE: from the top, stops on the first record where `condition`
  // holds and sets the found flag; else the end position, found false.
  Status Locate(const std::function<bool()>& condition);
  // Marks every record deleted and packs: the idiom that empties a table.
  Status Zap();

  // --- Indexes ------------------------------------------------------------

  // DBCREATEINDEX: builds `file` (".ntx" added) over every record on the key
  // expression `expression` ("field" or "upper(field)"); the new index is
  // the only open index and controls the order; positions on its first entry.
  // Unique when unique indexing is on.
  Status CreateIndex(std::string_view file, std::string_view expression);
  // SET UNIQUE: the setting read by CreateIndex.
  void SetUniqueIndexing(bool on) { unique_indexing_ = on; }
  Status OrdListClear();                     // closes the area's indexes
  Status OrdListAdd(std::string_view file);  // opens an index for the table
  // DBSEEK: commit; finds the first entry, in index order, whose key begins
  // with `key` (cut to the key length); found: its record, else the end
  // position. *found may be null. No controlling order: DBFNTX/1201.
  Status Seek(std::string_view key, bool* found = nullptr);
  Status Seek(double key, bool* found = nullptr);  // numeric keys

  // --- Structures and copies ---------------------------------------------

  // __DBCREATE(file): an empty structure-description table, left open in
  // the current area.
  Status CreateStructureTable(std::string_view file);
  // __DBCREATE(file, from): a table with the fields described by the rows of
  // `from`, left open in the current area.
  Status CreateFrom(std::string_view file, std::string_view from);
  // Creates `file` with exactly these fields in the current area and leaves
  // it open (the creation that __DBCREATE does after reading the rows).
  Status Create(std::string_view file, const std::vector<FieldSpec>& fields);
  Status CopyStructure(std::string_view file);  // __DBCOPYSTRUCT
  Status CopyStructureExtended(std::string_view file,
                               bool* done = nullptr);  // __DBCOPYXSTRUCT
  Status Copy(std::string_view file);                  // __DBCOPY, all records

  // --- Fixed-width text -----------------------------------------------------

  // __DBSDF export: one line per record of the current table through the
  // controlling order, of the listed fields (all fields when empty).
  Status ExportText(std::string_view file,
                    const std::vector<std::string>& fields);
  // __DBSDF import: one appended record per line of `file`. With `passes`,
  // as the import followed by EvalPasses(passes) (same REQUIRES): into an
  // empty table without a controlling order the passes run on each
  // imported record as soon as it is appended, while it is still the
  // current record, so that each record reaches the file once and is
  // never read back. `read`, when given, is told after each block of the
  // file how many of its bytes have been read, of all.
  Status ImportText(std::string_view file,
                    std::span<const RecordPass> passes = {},
                    const ByteProgress& read = {});

 private:
  WorkArea* AreaAt(int area) const;  // null when empty
  WorkArea& Slot(int area);
  WorkArea* FieldArea(const Field& field) const;
  int LowestEmptyArea() const;
  // Reports DBCMD/2001 for `operation` when the current area is empty;
  // *out is then null.
  Status CurrentOrReport(const char* operation, WorkArea** out);
  bool AliasTaken(const std::string& alias) const;
  Status CheckAlias(const std::string& path, bool* usable);
  Status OpenFiles(const std::string& path, std::unique_ptr<TableFile>* table,
                   std::unique_ptr<MemoFile>* memo, bool* opened);
  Status CreateFiles(const std::string& path,
                     const std::vector<FieldSpec>& fields,
                     const char* operation, std::unique_ptr<TableFile>* table,
                     std::unique_ptr<MemoFile>* memo, bool* created);
  Status Attach(int area, std::unique_ptr<TableFile> table,
                std::unique_ptr<MemoFile> memo, std::string alias);
  // Runs `store` (Status(WorkArea&)) on the field's area, reporting its
  // failure.
  template <typename Store>
  Status ReplaceReported(const Field& field, const Store& store);
  // Runs each pass in turn over records first..last of `area`, as long as
  // the table of `generation` stays open there. A record that is current
  // already is not committed and read again first.
  Status RunPasses(int area, std::uint64_t generation, std::int64_t first,
                   std::int64_t last, std::span<const RecordPass> passes);
  Status SeekKey(const std::function<std::string(const KeyRule&)>& key,
                 bool* found);

  core::FileSystem& fs_;
  core::ErrorReport& report_;
  const std::size_t table_cache_blocks_;
  int current_ = 1;
  bool unique_indexing_ = false;
  std::uint64_t next_generation_ = 1;
  std::unique_ptr<BuiltIndexes> built_indexes_;
  std::vector<std::unique_ptr<WorkArea>> areas_;  // index 0 = area 1
};

}  // namespace tablestore

#endif  // AFFILNET_TABLESTORE_WORKSPACE_H_
