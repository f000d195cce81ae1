// The author-address linker (routine CSAU): links the authors named in an
// address line's bracket list ("[Smith, John; Doe, Jane]") to their rows in
// the full-name table `af`, or failing that in the author table `au`, by
// appending rows to `csau`.
//
// The address step opens the tables once and calls Link for every address
// line that carries a "[": `af` in work area 8 with the index au8 ("au")
// controlling, `au` in work area 9 with au9 ("upper(au)") controlling, and
// `csau` in work area 3, which stays open between calls.
//
// A name found in `af` is linked to every row of this record whose full
// name equals it, in record order. Walking all equal names in index order
// would cost a random record read per row of every record that shares the
// name (quadratic in how often a name recurs: 88% of a run on a generated
// 25 MB export); the rows of one record and one name are found instead
// through a sorted list of (hash of record key and name, record number),
// and each candidate is checked against the row itself. The links are the
// same rows in the same order.
//
// The multi-line step writes `af` record by record, keyed "n1", "n2", ...
// in ascending order, and the address step asks for the records in that
// same order. When every row of `af` carries such a key, in ascending
// order, the list holds only the rows of the record asked for, found by a
// cursor that moves forward through `af` (by binary search if a record
// before it is asked for), so memory follows the largest record, not the
// table. Any other `af` (keys cut by the field width, rows out of order)
// gets one list of all its rows, made in one sequential pass.
//
// A name that this record has among its full names needs no index search:
// its row is in the index, and the first name there that begins with it is
// the name itself unless some name continues with a byte that sorts below
// the blank padding. When `af` holds no such byte (checked in that same
// pass), the record's rows are linked at once; only names the record lacks
// are searched, which spares a random index descent and a random record
// read for nearly every name.
#ifndef AFFILNET_WOS_AUTHOR_LINKER_H_
#define AFFILNET_WOS_AUTHOR_LINKER_H_

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/status.h"
#include "tablestore/workspace.h"
#include "wos/work_areas.h"

namespace wos {

using core::Status;

// The areas are the address step's (work_areas.h); the linker selects
// kAddressArea before it returns.

class AuthorLinker {
 public:
  explicit AuthorLinker(tablestore::Workspace& db) : db_(db) {}

  // Resolves the fields of the three tables and reads `af` once, to learn
  // whether its rows come in ascending record keys (or else to list them
  // all).
  // REQUIRES: csau, af and au are open in their areas.
  Status Prepare();

  // Links the names of `bracket_list` (the "[" included, the "]" not) for
  // the record keyed `record_key` (as stored) and its address number
  // `address_number`. For each name of the list, in order: the rows of `af`
  // of this record whose name equals it are linked; when no full name even
  // begins with it, the one `au` row found by its upper-cased short form
  // ("SMITH, JO") is linked when it is stored exactly so and belongs to
  // this record. Leaves the address area selected.
  Status Link(std::string_view bracket_list, std::string_view record_key,
              int address_number);

 private:
  Status AppendLink(std::string_view record_key, int address_number,
                    double author_number);
  // Links the rows of `af` whose trimmed record key and name are `key` and
  // `name`, in record order, adding their number to *linked.
  Status LinkFullNames(std::string_view name, std::string_view key,
                       std::string_view record_key, int address_number,
                       int* linked);
  // With `af` in ascending record keys, makes full_name_rows_ the rows of
  // the record keyed `key` (trimmed).
  Status LoadRecordRows(std::string_view key);
  // The record number in the key of `af` row `row`; -1 for a key that
  // carries none, which sorts before every record.
  Status KeyNumberAt(std::int64_t row, std::int64_t* number);

  tablestore::Workspace& db_;
  tablestore::Field csau_nr_, csau_afnr_, csau_csnr_;
  tablestore::Field af_au_, af_nr_, af_aunr_;
  tablestore::Field au_au_, au_nr_, au_aunr_;
  // (RowHash of the row's trimmed nr and au, record number), sorted: every
  // row of `af`, or with `by_record_` those of the record last loaded.
  std::vector<std::pair<std::uint64_t, std::int64_t>> full_name_rows_;
  bool by_record_ = false;
  // No name in `af` holds a byte below the blank.
  bool no_low_bytes_ = false;
  std::int64_t af_rows_ = 0;
  std::int64_t loaded_number_ = -1;  // record number of the rows loaded
  std::int64_t next_row_ = 1;        // first `af` row after them
};

}  // namespace wos

#endif  // AFFILNET_WOS_AUTHOR_LINKER_H_
