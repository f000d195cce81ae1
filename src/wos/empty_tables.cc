// GENERATE: creates every table of the import empty, each from its rows
// (import_tables.h) written into the structure-description table `temp`,
// which is erased at the end. Each table file is erased before it is created,
// so the tables of an earlier run are always replaced by empty ones.
#include <span>
#include <string_view>

#include "core/call_stack.h"
#include "tablestore/structure_rows.h"
#include "wos/import_tables.h"
#include "wos/steps.h"

namespace wos {
namespace {

using Row = tablestore::StructureRow;

// Opens `temp` again, empties it and appends `rows`.
Status RefillTemp(tablestore::Workspace& db, std::span<const Row> rows) {
  RETURN_IF_ERROR(db.Use("temp"));
  RETURN_IF_ERROR(db.Zap());
  return tablestore::AppendStructureRows(db, rows);
}

// FERASE of `<table>.dbf`, then the table from the rows of `temp`.
Status EraseAndCreate(Context& ctx, std::string_view table) {
  std::string file(table);
  file += ".dbf";
  ctx.files.Erase(file);
  return ctx.db.CreateFrom(table, "temp");
}

}  // namespace

Status CreateEmptyTables(Context& ctx) {
  core::ScopedRoutine routine("GENERATE");
  tablestore::Workspace& db = ctx.db;

  routine.Step(1);
  ctx.files.Erase("temp.dbf");
  RETURN_IF_ERROR(db.CreateStructureTable("temp"));
  routine.Step(2);
  RETURN_IF_ERROR(tablestore::AppendStructureRows(db, tables::kData));
  routine.Step(3);
  RETURN_IF_ERROR(EraseAndCreate(ctx, "data"));

  routine.Step(4);
  RETURN_IF_ERROR(RefillTemp(db, tables::kAuthor));
  routine.Step(5);
  RETURN_IF_ERROR(EraseAndCreate(ctx, "au"));
  RETURN_IF_ERROR(EraseAndCreate(ctx, "af"));
  RETURN_IF_ERROR(EraseAndCreate(ctx, "em"));

  routine.Step(6);
  RETURN_IF_ERROR(RefillTemp(db, tables::kAddress));
  RETURN_IF_ERROR(EraseAndCreate(ctx, "cs"));

  routine.Step(7);
  RETURN_IF_ERROR(RefillTemp(db, tables::kCited));
  RETURN_IF_ERROR(EraseAndCreate(ctx, "cr"));

  // Creating core also makes its memo file core.dbt anew.
  routine.Step(8);
  RETURN_IF_ERROR(RefillTemp(db, tables::kCore));
  RETURN_IF_ERROR(EraseAndCreate(ctx, "core"));

  routine.Step(9);
  RETURN_IF_ERROR(RefillTemp(db, tables::kLink));
  RETURN_IF_ERROR(EraseAndCreate(ctx, "csau"));

  routine.Step(10);
  ctx.files.Erase("temp.dbf");

  // Clear all.
  routine.Step(11);
  RETURN_IF_ERROR(db.CloseAll());
  return ctx.out.ClearAll();
}

}  // namespace wos
