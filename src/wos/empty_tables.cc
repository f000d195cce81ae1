// GENERATE: creates every table of the import empty, each from rows written
// into the structure-description table `temp`, which is erased at the end.
// Each table file is erased before it is created, so the tables of an
// earlier run are always replaced by empty ones.
#include <span>
#include <string_view>

#include "core/call_stack.h"
#include "tablestore/structure_rows.h"
#include "wos/steps.h"

namespace wos {
namespace {

// The rows of `temp` for each table: name and type letter in lower case
// and the width. No field here has decimals, and a memo row leaves its
// width unwritten: the table store gives every memo field its fixed width.
using Row = tablestore::StructureRow;

constexpr Row kDataRows[] = {{"data", "c", 210}, {"fieldn", "c", 3}};

// au, af and em share this structure.
constexpr Row kAuthorRows[] = {
    {"nr", "c", 8}, {"au", "c", 80}, {"aunr", "n", 4}};

constexpr Row kAddressRows[] = {
    {"nr", "c", 8}, {"csnr", "n", 6}, {"cs", "c", 254}, {"country", "c", 80}};

constexpr Row kCitedRows[] = {{"nr", "c", 8},         {"cr", "c", 254},
                              {"rau", "c", 254},      {"rpy", "n", 5},
                              {"journalcr", "c", 40}, {"doi", "c", 90}};

constexpr Row kCoreRows[] = {
    {"nr", "c", 8},      {"ti", "c", 254},    {"so", "c", 154},
    {"se", "c", 154},    {"la", "c", 10},     {"dt", "c", 50},
    {"ab", "m", 0},      {"sn", "c", 15},     {"pu", "c", 50},
    {"tc", "n", 6},      {"bp", "c", 10},     {"ep", "c", 10},
    {"pg", "c", 3},      {"j9", "c", 40},     {"py", "c", 10},
    {"pd", "c", 10},     {"vl", "c", 10},     {"is", "c", 5},
    {"doi", "c", 90},    {"ut", "c", 30},     {"pmid", "c", 10},
    {"rp", "c", 254},    {"de", "c", 254},    {"nref", "n", 5},
    {"wc", "c", 254},    {"sc", "c", 254},    {"id", "c", 254},
    {"fu", "c", 254},    {"fu_long", "m", 0}, {"fx", "c", 254},
    {"fx_long", "m", 0}, {"z9", "n", 6},      {"u1", "n", 6},
    {"u2", "n", 6},      {"ga", "c", 10},     {"cr", "c", 80}};
static_assert(std::size(kCoreRows) == 36);

constexpr Row kLinkRows[] = {
    {"nr", "c", 8}, {"afnr", "n", 6}, {"csnr", "n", 6}};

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
  RETURN_IF_ERROR(tablestore::AppendStructureRows(db, kDataRows));
  routine.Step(3);
  RETURN_IF_ERROR(EraseAndCreate(ctx, "data"));

  routine.Step(4);
  RETURN_IF_ERROR(RefillTemp(db, kAuthorRows));
  routine.Step(5);
  RETURN_IF_ERROR(EraseAndCreate(ctx, "au"));
  RETURN_IF_ERROR(EraseAndCreate(ctx, "af"));
  RETURN_IF_ERROR(EraseAndCreate(ctx, "em"));

  routine.Step(6);
  RETURN_IF_ERROR(RefillTemp(db, kAddressRows));
  RETURN_IF_ERROR(EraseAndCreate(ctx, "cs"));

  routine.Step(7);
  RETURN_IF_ERROR(RefillTemp(db, kCitedRows));
  RETURN_IF_ERROR(EraseAndCreate(ctx, "cr"));

  // Creating core also makes its memo file core.dbt anew.
  routine.Step(8);
  RETURN_IF_ERROR(RefillTemp(db, kCoreRows));
  RETURN_IF_ERROR(EraseAndCreate(ctx, "core"));

  routine.Step(9);
  RETURN_IF_ERROR(RefillTemp(db, kLinkRows));
  RETURN_IF_ERROR(EraseAndCreate(ctx, "csau"));

  routine.Step(10);
  ctx.files.Erase("temp.dbf");

  // Clear all.
  routine.Step(11);
  RETURN_IF_ERROR(db.CloseAll());
  return ctx.out.ClearAll();
}

}  // namespace wos
