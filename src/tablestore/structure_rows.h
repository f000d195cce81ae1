// Rows of a structure-description table (FIELD_NAME, FIELD_TYPE, FIELD_LEN,
// FIELD_DEC), as the stages write them to describe a table that
// Workspace::CreateFrom then creates.
#ifndef AFFILNET_TABLESTORE_STRUCTURE_ROWS_H_
#define AFFILNET_TABLESTORE_STRUCTURE_ROWS_H_

#include <span>
#include <string_view>

#include "core/status.h"
#include "tablestore/workspace.h"

namespace tablestore {

// One field to describe. A width or decimals of 0 is left unwritten
// (blank): a memo field gets its fixed width whatever the row says.
struct StructureRow {
  std::string_view name;
  std::string_view type;  // one letter, either case
  int width = 0;
  int decimals = 0;
};

// Appends one row per entry of `rows` to the structure-description table
// open in the current work area.
Status AppendStructureRows(Workspace& db, std::span<const StructureRow> rows);

// Erases `table`.dbf, creates it empty as a structure-description table in
// the current work area (it stays open there) and appends `rows`.
Status WriteStructureTable(Workspace& db, std::string_view table,
                           std::span<const StructureRow> rows);

}  // namespace tablestore

#endif  // AFFILNET_TABLESTORE_STRUCTURE_ROWS_H_
