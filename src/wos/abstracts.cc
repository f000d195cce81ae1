// Abstract export: one line per record with an abstract, "nr| abstract",
// into abstract.txt. The lines go through the printer file temp.txt first;
// abstract.txt is temp.txt without the CR LF that opens its first line.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "text/text.h"
#include "wos/normalize_chunk.h"  // kJoinedSplitMarker
#include "wos/steps.h"
#include "wos/work_areas.h"

namespace wos {
namespace {

using tablestore::Field;
using tablestore::Workspace;

constexpr std::string_view kLinesFile = "temp.txt";
constexpr std::string_view kAbstractFile = "abstract.txt";
constexpr std::size_t kLeadingLineEnd = 2;  // CR LF of the first QOUT
constexpr std::size_t kBlockSize = 512;

Status PrintAbstractLines(Context& ctx) {
  Workspace& db = ctx.db;
  db.Select(kAbstractCoreArea);
  RETURN_IF_ERROR(db.Use("core"));
  Field nr, ab;
  RETURN_IF_ERROR(db.FieldOf("nr", &nr));
  RETURN_IF_ERROR(db.FieldOf("ab", &ab));
  RETURN_IF_ERROR(db.GoTop());

  ctx.files.Erase(std::string(kLinesFile));
  RETURN_IF_ERROR(ctx.out.SetPrinterFile(kLinesFile));
  ctx.out.SetPrinter(true);
  std::string memo;
  std::string line;
  while (!db.Eof()) {
    stage::AdvanceRow(ctx, "core");
    RETURN_IF_ERROR(db.Memo(ab, &memo));
    // Without the split markers and the blanks that joined the pieces after
    // them, the abstract is whole again as it was written.
    const std::string abstract = text::Strtran(memo, kJoinedSplitMarker, "");
    const std::string_view trimmed = text::Trim(abstract);
    if (text::GreaterThanBlank(trimmed)) {
      line.assign(db.Text(nr));
      line.append("| ");
      line.append(trimmed);
      RETURN_IF_ERROR(ctx.out.QOut(line));
    }
    RETURN_IF_ERROR(db.Skip());
  }
  ctx.out.SetPrinter(false);
  return ctx.out.SetPrinterFile("");
}

// Copies temp.txt from its third byte on into a fresh abstract.txt, block by
// block.
Status CopyWithoutLeadingLineEnd(core::ByteFiles& files) {
  const int in = files.Open(std::string(kLinesFile));
  files.Erase(std::string(kAbstractFile));
  const int out = files.Create(std::string(kAbstractFile));
  std::array<std::uint8_t, kBlockSize> block;
  files.Read(in, std::span(block).first(kLeadingLineEnd));
  for (;;) {
    const std::size_t count = files.Read(in, block);
    if (count == 0) break;
    RETURN_IF_ERROR(files.Write(
        out,
        std::string_view(reinterpret_cast<const char*>(block.data()), count)));
  }
  if (in >= 0) RETURN_IF_ERROR(files.Close(in));
  if (out >= 0) RETURN_IF_ERROR(files.Close(out));
  return Status();
}

}  // namespace

Status ExportAbstracts(Context& ctx) {
  RETURN_IF_ERROR(PrintAbstractLines(ctx));
  RETURN_IF_ERROR(CopyWithoutLeadingLineEnd(ctx.files));
  RETURN_IF_ERROR(ctx.db.CloseAll());
  return ctx.out.ClearAll();
}

}  // namespace wos
