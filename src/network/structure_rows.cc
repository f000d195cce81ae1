/*
 * Appends one record per described field, filling it through field handles looked up once before
 * the loop, and returns at the first failing table operation.
 */
#include "network/structure_rows.h"

namespace network {

core::Status WriteStructureTable(stage::Context& ctx,
                                 std::initializer_list<StructureRow> rows) {
  tablestore::Workspace& db = ctx.db;
  ctx.files.Erase("temp.dbf");
  RETURN_IF_ERROR(db.CreateStructureTable("temp"));
  tablestore::Field name, type, width, decimals;
  RETURN_IF_ERROR(db.FieldOf("field_name", &name));
  RETURN_IF_ERROR(db.FieldOf("field_type", &type));
  RETURN_IF_ERROR(db.FieldOf("field_len", &width));
  RETURN_IF_ERROR(db.FieldOf("field_dec", &decimals));
  for (const StructureRow& row : rows) {
    RETURN_IF_ERROR(db.Append());
    RETURN_IF_ERROR(db.Replace(name, row.name));
    RETURN_IF_ERROR(db.Replace(type, row.type));
    RETURN_IF_ERROR(db.Replace(width, static_cast<double>(row.width)));
    // Decimals left out of an initializer are 0, as in {"val", "n", 6}; the field then keeps what
    // Append put there.
    if (row.decimals != 0) {
      RETURN_IF_ERROR(db.Replace(decimals, static_cast<double>(row.decimals)));
    }
  }
  return core::Status();
}

}  // namespace network
