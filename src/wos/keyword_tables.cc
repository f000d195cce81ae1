// Keyword and category tables: the author keywords (`core.de`), the further
// keywords (`core.id`) and the subject categories (`core.wc`) are split into
// `de`, `id` and `wc`, one row per list item; then every record gets its own
// reference string in `core.cr`, in the form its citations take.
#include <cstdint>
#include <string>
#include <string_view>

#include "text/number.h"
#include "text/text.h"
#include "wos/category_names.h"
#include "wos/steps.h"
#include "wos/work_areas.h"

namespace wos {
namespace {

using tablestore::Field;
using tablestore::Workspace;

constexpr std::int64_t kKeywordWidth = 80;
constexpr int kReferenceWidth = 80;

// Splits the list field `list_name` of every `core` row (its area current)
// into rows of the table open in the item area: record key, item text and
// position. Items are separated by ";" and the byte after it (normally a
// blank); an item is cut to `width`.
//
// An empty item in the middle of a list is stored (it keeps its position);
// an empty or blank-led last item is not. A ";" followed directly by the
// next item costs that item its first byte, as the separator is always two
// bytes wide.
Status SplitLists(Context& ctx, std::string_view list_name,
                  std::string_view text_name, std::string_view position_name,
                  std::int64_t width) {
  Workspace& db = ctx.db;
  std::string input = "core, ";
  input += list_name;
  Field nr, list;
  RETURN_IF_ERROR(db.FieldOf("nr", &nr));
  RETURN_IF_ERROR(db.FieldOf(list_name, &list));
  db.Select(kItemArea);
  Field item_nr, item_text, item_position;
  RETURN_IF_ERROR(db.FieldOf("nr", &item_nr));
  RETURN_IF_ERROR(db.FieldOf(text_name, &item_text));
  RETURN_IF_ERROR(db.FieldOf(position_name, &item_position));
  db.Select(kListCoreArea);

  std::string key;
  std::string value;
  auto append = [&](std::string_view item, int position) -> Status {
    db.Select(kItemArea);
    RETURN_IF_ERROR(db.Append());
    RETURN_IF_ERROR(db.Replace(item_nr, key));
    RETURN_IF_ERROR(db.Replace(item_text, text::Substr(item, 1, width)));
    RETURN_IF_ERROR(db.Replace(item_position, static_cast<double>(position)));
    db.Select(kListCoreArea);
    return Status();
  };

  RETURN_IF_ERROR(db.GoTop());
  while (!db.Eof()) {
    stage::AdvanceRow(ctx, input);
    key.assign(db.Text(nr));
    value.assign(db.Text(list));
    if (!text::GreaterThanBlank(text::Trim(value))) {
      // No list: no row.
    } else if (!text::Contains(";", value)) {
      RETURN_IF_ERROR(append(text::Trim(value), 1));
    } else {
      int position = 0;
      std::string_view rest = value;
      while (text::Contains(";", rest)) {
        ++position;
        const std::int64_t at = text::At(";", rest);
        const std::string_view item = text::Substr(rest, 1, at - 1);
        rest = text::Substr(rest, at + 2);
        RETURN_IF_ERROR(append(item, position));
      }
      if (text::GreaterThanBlank(text::Trim(rest))) {
        ++position;
        RETURN_IF_ERROR(append(rest, position));
      }
    }
    RETURN_IF_ERROR(db.Skip());
  }
  return Status();
}

// Makes `table` an empty twin of `au` in the item area and splits
// `core.<list>` into it.
Status BuildKeywordTable(Context& ctx, const std::string& table,
                         std::string_view list) {
  Workspace& db = ctx.db;
  db.Select(kItemArea);
  RETURN_IF_ERROR(db.Use("au"));
  ctx.files.Erase(table + ".dbf");
  RETURN_IF_ERROR(db.CopyStructure(table));
  RETURN_IF_ERROR(db.Use(table));
  db.Select(kListCoreArea);
  RETURN_IF_ERROR(db.Use("core"));
  return SplitLists(ctx, list, "au", "aunr", kKeywordWidth);
}

// Creates `wc` in the item area from the structure of `au`, its text field
// renamed and narrowed and its position field renamed, through `temp`.
Status CreateCategoryTable(Context& ctx) {
  Workspace& db = ctx.db;
  db.Select(kItemArea);
  RETURN_IF_ERROR(db.Use("au"));
  ctx.files.Erase("sc.dbf");  // research areas get no table of their own
  ctx.files.Erase("temp.dbf");
  RETURN_IF_ERROR(db.CopyStructureExtended("temp"));
  RETURN_IF_ERROR(db.Use("temp"));
  Field name, length;
  RETURN_IF_ERROR(db.FieldOf("field_name", &name));
  RETURN_IF_ERROR(db.FieldOf("field_len", &length));
  RETURN_IF_ERROR(db.GoTo(2));
  RETURN_IF_ERROR(db.Replace(name, "WC"));
  RETURN_IF_ERROR(db.Replace(length, static_cast<double>(kCategoryWidth)));
  RETURN_IF_ERROR(db.GoTo(3));
  RETURN_IF_ERROR(db.Replace(name, "WCNR"));
  return db.CreateFrom("wc", "temp");
}

// Writes every record's own reference string into `core.cr`: first author
// without commas, year, source abbreviation, volume and first page.
Status WriteReferenceStrings(Context& ctx) {
  Workspace& db = ctx.db;
  db.Select(kReferenceCoreArea);
  RETURN_IF_ERROR(db.Use("core"));
  Field nr, py, j9, vl, bp, cr;
  RETURN_IF_ERROR(db.FieldOf("nr", &nr));
  RETURN_IF_ERROR(db.FieldOf("py", &py));
  RETURN_IF_ERROR(db.FieldOf("j9", &j9));
  RETURN_IF_ERROR(db.FieldOf("vl", &vl));
  RETURN_IF_ERROR(db.FieldOf("bp", &bp));
  RETURN_IF_ERROR(db.FieldOf("cr", &cr));
  db.Select(kReferenceAuthorArea);
  RETURN_IF_ERROR(db.Use("au"));
  Field au_nr, au, aunr;
  RETURN_IF_ERROR(db.FieldOf("nr", &au_nr));
  RETURN_IF_ERROR(db.FieldOf("au", &au));
  RETURN_IF_ERROR(db.FieldOf("aunr", &aunr));
  RETURN_IF_ERROR(db.CreateIndex("nr", "nr"));

  std::string key;
  std::string author;
  std::string reference;
  db.Select(kReferenceCoreArea);
  RETURN_IF_ERROR(db.GoTop());
  while (!db.Eof()) {
    stage::AdvanceRow(ctx, "core, cr");
    key.assign(db.Text(nr));
    db.Select(kReferenceAuthorArea);
    RETURN_IF_ERROR(db.Seek(key));
    author.clear();
    // Every author row of the record is passed; the one at position 1 wins.
    while (db.Text(au_nr) == key && !db.Eof()) {
      if (db.Num(aunr).value == 1) author = text::Strtran(db.Text(au), ",", "");
      RETURN_IF_ERROR(db.Skip());
    }
    db.Select(kReferenceCoreArea);
    reference.assign(text::Trim(author));
    reference.append(", ");
    reference.append(text::Trim(db.Text(py)));
    reference.append(", ");
    reference.append(text::Trim(text::Upper(db.Text(j9))));
    reference.append(", V");
    reference.append(text::Trim(db.Text(vl)));
    reference.append(", P");
    reference.append(text::Trim(db.Text(bp)));
    RETURN_IF_ERROR(
        db.Replace(cr, text::Substr(reference, 1, kReferenceWidth)));
    RETURN_IF_ERROR(db.Skip());
  }
  return Status();
}

}  // namespace

Status BuildKeywordTables(Context& ctx) {
  Workspace& db = ctx.db;
  RETURN_IF_ERROR(BuildKeywordTable(ctx, "de", "de"));
  RETURN_IF_ERROR(BuildKeywordTable(ctx, "id", "id"));
  RETURN_IF_ERROR(CreateCategoryTable(ctx));
  db.Select(kListCoreArea);
  RETURN_IF_ERROR(db.Use("core"));
  RETURN_IF_ERROR(SplitLists(ctx, "wc", "wc", "wcnr", kCategoryWidth));
  RETURN_IF_ERROR(db.CloseAll());
  RETURN_IF_ERROR(WriteReferenceStrings(ctx));
  return db.CloseAll();
}

}  // namespace wos
