/*
 * Fills a structure-description table through the workspace's ordinary append and replace calls,
 * after removing and creating it anew if asked to. The first failure ends the work and leaves the
 * rows appended so far.
 */
#include "tablestore/structure_rows.h"

#include "tablestore/table_file.h"

namespace tablestore {

Status AppendStructureRows(Workspace& db, std::span<const StructureRow> rows) {
  Field name, type, width, decimals;
  // The fields are looked up once, before any row is added, so a table lacking one of them gets no
  // rows.
  RETURN_IF_ERROR(db.FieldOf("field_name", &name));
  RETURN_IF_ERROR(db.FieldOf("field_type", &type));
  RETURN_IF_ERROR(db.FieldOf("field_len", &width));
  RETURN_IF_ERROR(db.FieldOf("field_dec", &decimals));
  for (const StructureRow& row : rows) {
    RETURN_IF_ERROR(db.Append());
    RETURN_IF_ERROR(db.Replace(name, row.name));
    RETURN_IF_ERROR(db.Replace(type, row.type));
    if (row.width != 0) RETURN_IF_ERROR(db.Replace(width, row.width));
    if (row.decimals != 0) RETURN_IF_ERROR(db.Replace(decimals, row.decimals));
  }
  return Status();
}

Status WriteStructureTable(Workspace& db, std::string_view table,
                           std::span<const StructureRow> rows) {
  // A file that cannot be removed is replaced by the create, or reported
  // by it.
  (void)db.file_system().Remove(TablePath(table));
  RETURN_IF_ERROR(db.CreateStructureTable(table));
  return AppendStructureRows(db, rows);
}

}  // namespace tablestore
