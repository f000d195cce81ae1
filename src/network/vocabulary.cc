// Institution list and vocabulary: `cs1` is a copy of the address table
// whose `country` holds the normalised institution name of each address;
// `words` lists every distinct name once, numbered 1..n in key order, found
// through a unique index rather than by comparing names.
#include <string>

#include "network/institution_name.h"
#include "network/steps.h"
#include "network/work_areas.h"
#include "tablestore/structure_rows.h"
#include "text/number.h"
#include "text/text.h"

namespace network {
namespace {

constexpr tablestore::StructureRow kWordsRows[] = {
    {"word", "c", 50}, {"varname", "c", 10}, {"varnr", "n", 6}};
// Address lines numbered 999 take no part in the network.
constexpr double kExcludedAddressNumber = 999;

// cs -> cs1 with the institution name of every address in `country`.
Status BuildInstitutionList(Context& ctx) {
  tablestore::Workspace& db = ctx.db;
  db.Select(kAddressArea);
  RETURN_IF_ERROR(db.Use("cs"));
  ctx.files.Erase("cs1.dbf");
  RETURN_IF_ERROR(db.Copy("cs1"));
  RETURN_IF_ERROR(db.Use("cs1"));

  tablestore::Field csnr, cs, country;
  RETURN_IF_ERROR(db.FieldOf("csnr", &csnr));
  RETURN_IF_ERROR(db.FieldOf("cs", &cs));
  RETURN_IF_ERROR(db.FieldOf("country", &country));

  RETURN_IF_ERROR(
      db.Eval([&] { return db.Delete(); },
              [&] { return db.Num(csnr).value == kExcludedAddressNumber; }));
  RETURN_IF_ERROR(db.Pack());

  // Two passes: the raw name, then its normalised form. Each reads and
  // changes only its own row, so they run window by window and every row
  // is written once. The first pass reports how far both have come.
  const tablestore::RecordPass passes[] = {
      {[&] {
         stage::AdvanceRow(ctx, "cs1");
         return db.Replace(country, RawInstitutionName(db.Text(cs)));
       },
       nullptr},
      {[&] {
         return db.Replace(country, NormalizeInstitutionName(db.Text(country)));
       },
       nullptr},
  };
  return db.EvalPasses(passes);
}

// The distinct names of cs1 -> words.txt -> words, numbered in name order.
Status BuildWords(Context& ctx) {
  tablestore::Workspace& db = ctx.db;
  RETURN_IF_ERROR(db.GoTop());
  ctx.files.Erase("country.ntx");
  RETURN_IF_ERROR(db.CreateIndex("country", "country"));
  RETURN_IF_ERROR(db.OrdListClear());

  db.SetUniqueIndexing(true);
  ctx.files.Erase("ucountry.ntx");
  RETURN_IF_ERROR(db.CreateIndex("ucountry", "country"));
  ctx.files.Erase("words.txt");
  RETURN_IF_ERROR(db.ExportText("words.txt", {"country"}));

  db.Select(kAddressArea);
  RETURN_IF_ERROR(tablestore::WriteStructureTable(db, "temp", kWordsRows));
  ctx.files.Erase("words.dbf");
  RETURN_IF_ERROR(db.CreateFrom("words", "temp"));
  RETURN_IF_ERROR(db.ImportText("words.txt"));
  db.SetUniqueIndexing(false);
  RETURN_IF_ERROR(db.Use("cs1"));

  db.Select(kWordsArea);
  RETURN_IF_ERROR(db.Use("words"));
  ctx.files.Erase("words.ntx");
  RETURN_IF_ERROR(db.CreateIndex("words", "word"));
  tablestore::Field varnr, varname;
  RETURN_IF_ERROR(db.FieldOf("varnr", &varnr));
  RETURN_IF_ERROR(db.FieldOf("varname", &varname));
  std::int64_t k = 0;
  while (!db.Eof()) {
    stage::AdvanceRow(ctx, "words");
    ++k;
    RETURN_IF_ERROR(db.Replace(varnr, static_cast<double>(k)));
    std::string label = "v";
    label += text::Ltrim(text::Str(text::Whole(k)));
    RETURN_IF_ERROR(db.Replace(varname, label));
    RETURN_IF_ERROR(db.Skip());
  }
  return db.GoTop();
}

}  // namespace

Status BuildVocabulary(Context& ctx) {
  RETURN_IF_ERROR(BuildInstitutionList(ctx));
  return BuildWords(ctx);
}

}  // namespace network
