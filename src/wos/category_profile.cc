// SC09, the last step of the import: the category profile `wc10` (how many
// category entries of the record set fall into each of 224 fixed subject
// categories), its vector file wc10.vec, and the batch list batch.txt with one
// line per record: source|year|volume|first page|first author|key|.
#include <string>
#include <string_view>

#include "core/call_stack.h"
#include "tablestore/structure_rows.h"
#include "text/number.h"
#include "text/text.h"
#include "wos/category_names.h"
#include "wos/steps.h"
#include "wos/work_areas.h"

namespace wos {
namespace {

using tablestore::Field;
using tablestore::Workspace;

constexpr int kCountWidth = 6;

constexpr tablestore::StructureRow kProfileRows[] = {
    {"sc", "c", kCategoryWidth}, {"number", "n", kCountWidth}};

// Steps 1 to 6: wc10 with its 224 names, counted through the index on the
// names, then written out as wc10.vec.
Status BuildProfile(Context& ctx, core::ScopedRoutine& routine) {
  Workspace& db = ctx.db;
  routine.Step(1);
  db.Select(kProfileArea);
  RETURN_IF_ERROR(tablestore::WriteStructureTable(db, "temp", kProfileRows));

  routine.Step(2);
  RETURN_IF_ERROR(db.CreateFrom("wc10", "temp"));
  Field sc, number;
  RETURN_IF_ERROR(db.FieldOf("sc", &sc));
  RETURN_IF_ERROR(db.FieldOf("number", &number));
  for (std::size_t k = 0; k < kCategoryNames.size(); ++k) {
    RETURN_IF_ERROR(db.Append());
  }
  RETURN_IF_ERROR(db.GoTop());
  for (std::string_view category : kCategoryNames) {
    RETURN_IF_ERROR(db.Replace(sc, category));
    RETURN_IF_ERROR(db.Skip());
  }

  routine.Step(3);
  RETURN_IF_ERROR(db.CreateIndex("sc", "sc"));
  RETURN_IF_ERROR(db.GoTop());

  // A search compares only as many bytes as the searched text has, so an
  // entry counts for the first name in byte order that begins with it; a
  // name equal to the entry comes first, as its blank fill sorts before any
  // longer name.
  routine.Step(4);
  db.Select(kCategoryArea);
  RETURN_IF_ERROR(db.Use("wc"));
  Field wc;
  RETURN_IF_ERROR(db.FieldOf("wc", &wc));
  std::string category;
  while (!db.Eof()) {
    stage::AdvanceRow(ctx, "wc");
    category.assign(text::Trim(db.Text(wc)));
    text::UpperInPlace(category);
    db.Select(kProfileArea);
    bool found = false;
    RETURN_IF_ERROR(db.Seek(category, &found));
    if (found) RETURN_IF_ERROR(db.Replace(number, db.Num(number).value + 1));
    db.Select(kCategoryArea);
    RETURN_IF_ERROR(db.Skip());
  }

  routine.Step(5);
  db.Select(kProfileArea);
  RETURN_IF_ERROR(db.OrdListClear());
  RETURN_IF_ERROR(db.GoTop());

  routine.Step(6);
  RETURN_IF_ERROR(ctx.out.SetAlternateFile("wc10.vec"));
  ctx.out.SetAlternate(true);
  RETURN_IF_ERROR(ctx.out.QOut("*Vertices 224"));
  while (!db.Eof()) {
    const std::string count = text::Str(db.Num(number));
    RETURN_IF_ERROR(ctx.out.QOut(text::Ltrim(text::Trim(count))));
    RETURN_IF_ERROR(db.Skip());
  }
  RETURN_IF_ERROR(ctx.out.QOut());
  ctx.out.SetAlternate(false);
  return ctx.out.SetAlternateFile("");
}

// Steps 8 to 11: batch.txt, one line per record of `core`.
Status WriteBatchList(Context& ctx, core::ScopedRoutine& routine) {
  Workspace& db = ctx.db;
  routine.Step(8);
  db.Select(kBatchAuthorArea);
  RETURN_IF_ERROR(db.Use("au"));
  Field au_nr, au;
  RETURN_IF_ERROR(db.FieldOf("nr", &au_nr));
  RETURN_IF_ERROR(db.FieldOf("au", &au));
  RETURN_IF_ERROR(db.CreateIndex("nr", "nr"));

  routine.Step(9);
  RETURN_IF_ERROR(ctx.out.SetAlternateFile("batch.txt"));
  ctx.out.SetAlternate(true);

  routine.Step(10);
  db.Select(kBatchCoreArea);
  RETURN_IF_ERROR(db.Use("core"));
  Field nr, so, j9, py, vl, bp;
  RETURN_IF_ERROR(db.FieldOf("nr", &nr));
  RETURN_IF_ERROR(db.FieldOf("so", &so));
  RETURN_IF_ERROR(db.FieldOf("j9", &j9));
  RETURN_IF_ERROR(db.FieldOf("py", &py));
  RETURN_IF_ERROR(db.FieldOf("vl", &vl));
  RETURN_IF_ERROR(db.FieldOf("bp", &bp));
  std::string key;
  std::string author;
  std::string line;
  while (!db.Eof()) {
    stage::AdvanceRow(ctx, "core");
    key.assign(db.Text(nr));
    db.Select(kBatchAuthorArea);
    RETURN_IF_ERROR(db.Seek(key));
    // Rows of equal key stand in record order in the index, so the row
    // found is the record's first author.
    if (db.Text(au_nr) == key) {
      author = text::Strtran(db.Text(au), ",", "");
    } else {
      author.clear();
    }
    db.Select(kBatchCoreArea);
    std::string_view source = text::Trim(db.Text(so));
    if (text::Contains("&", source)) source = text::Trim(db.Text(j9));

    line.assign(source);
    text::LowerInPlace(line);
    line.append("|");
    line.append(text::Trim(db.Text(py)));
    line.append("|");
    line.append(text::Trim(db.Text(vl)));
    line.append("|");
    line.append(text::Trim(db.Text(bp)));
    line.append("|");
    text::LowerInPlace(author);
    line.append(text::Trim(author));
    line.append("|");
    line.append(text::Trim(key));
    line.append("|");
    RETURN_IF_ERROR(ctx.out.QOut(line));
    RETURN_IF_ERROR(db.Skip());
  }

  routine.Step(11);
  ctx.out.SetAlternate(false);
  RETURN_IF_ERROR(ctx.out.SetAlternateFile(""));
  RETURN_IF_ERROR(db.CloseAll());
  return ctx.out.ClearAll();
}

}  // namespace

Status BuildCategoryProfile(Context& ctx) {
  core::ScopedRoutine routine("SC09");
  RETURN_IF_ERROR(BuildProfile(ctx, routine));
  routine.Step(7);
  RETURN_IF_ERROR(ctx.db.CloseAll());
  RETURN_IF_ERROR(ctx.out.ClearAll());
  return WriteBatchList(ctx, routine);
}

}  // namespace wos
