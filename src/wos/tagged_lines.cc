// The tagged-line table `data`: one row per line of data2.txt, the line's
// three-character tag in `fieldn` and the rest of it in `data`.
//
// The fixed-width import puts the first 210 bytes of every line into `data`;
// the tag is then copied into `fieldn` and the text shifted left by three,
// in that order: the shift destroys what the copy reads. Both read and
// change only their own row, so the import does both on each row as soon
// as it is appended, in one pass, and every row reaches the file once.
// The same pass adds the row as it then stands to the compact copy that
// the walks over `data` read (data_copy.h).
#include "text/text.h"
#include "wos/data_copy.h"
#include "wos/steps.h"
#include "wos/work_areas.h"

namespace wos {

Status LoadTaggedLines(Context& ctx) {
  tablestore::Workspace& db = ctx.db;

  db.Select(kDataArea);
  RETURN_IF_ERROR(db.Use("data"));
  RETURN_IF_ERROR(db.Zap());

  tablestore::Field data;
  tablestore::Field fieldn;
  RETURN_IF_ERROR(db.FieldOf("data", &data));
  RETURN_IF_ERROR(db.FieldOf("fieldn", &fieldn));

  DataCopyWriter copy(ctx);
  // Each value is a view into the very record that the replace changes,
  // which Replace allows.
  const tablestore::RecordPass passes[] = {
      {[&]() {
         // fieldn = SUBSTR(data, 1, 3), then data = SUBSTR(data, 4).
         RETURN_IF_ERROR(db.Replace(fieldn, text::Substr(db.Text(data), 1, 3)));
         RETURN_IF_ERROR(db.Replace(data, text::Substr(db.Text(data), 4)));
         copy.Add(db.Text(fieldn), db.Text(data));
         return Status();
       },
       nullptr},
  };
  // The passes run while data2.txt is read, so its bytes measure both.
  RETURN_IF_ERROR(db.ImportText(
      "data2.txt", passes, [&](std::uint64_t done, std::uint64_t total) {
        ctx.progress.Advance("data2.txt", static_cast<std::int64_t>(done),
                             static_cast<std::int64_t>(total));
      }));
  copy.Finish();

  RETURN_IF_ERROR(db.GoTop());
  return db.CloseAll();
}

}  // namespace wos
