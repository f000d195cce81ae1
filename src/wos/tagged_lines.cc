// The tagged-line table `data`: one row per line of data2.txt, the line's
// three-character tag in `fieldn` and the rest of it in `data`.
//
// The fixed-width import puts the first 210 bytes of every line into `data`;
// two separate passes over the whole table then copy the tag into `fieldn`
// and shift the text left by three. The second pass must not start before
// the first has finished: it destroys what the first reads.
#include <string>

#include "text/text.h"
#include "wos/record_walker.h"  // kDataArea
#include "wos/steps.h"

namespace wos {

Status LoadTaggedLines(Context& ctx) {
  tablestore::Workspace& db = ctx.db;

  db.Select(kDataArea);
  RETURN_IF_ERROR(db.Use("data"));
  RETURN_IF_ERROR(db.Zap());
  RETURN_IF_ERROR(db.ImportText("data2.txt"));

  tablestore::Field data;
  tablestore::Field fieldn;
  RETURN_IF_ERROR(db.FieldOf("data", &data));
  RETURN_IF_ERROR(db.FieldOf("fieldn", &fieldn));

  // The value read is a view into the record buffer that the replace
  // writes, so it is copied out first (one buffer for all rows).
  std::string value;

  // Pass 1: fieldn = SUBSTR(data, 1, 3).
  RETURN_IF_ERROR(db.Eval([&]() -> Status {
    stage::AdvanceRow(ctx, "data, pass 1");
    value.assign(text::Substr(db.Text(data), 1, 3));
    return db.Replace(fieldn, value);
  }));

  // Pass 2: data = SUBSTR(data, 4).
  RETURN_IF_ERROR(db.Eval([&]() -> Status {
    stage::AdvanceRow(ctx, "data, pass 2");
    value.assign(text::Substr(db.Text(data), 4));
    return db.Replace(data, value);
  }));

  RETURN_IF_ERROR(db.GoTop());
  return db.CloseAll();
}

}  // namespace wos
