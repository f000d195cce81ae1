// Address step: `cs` from the C1 lines of every record, `rp` from its RP
// text, and the author links of `csau` (author_linker.h). Each row gets its
// country as soon as it is stored (the derivation reads only that row, so
// both tables are written once); empty addresses are marked as they are
// stored and removed by one pack at the end.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "text/number.h"
#include "text/text.h"
#include "wos/author_linker.h"
#include "wos/normalize_chunk.h"  // kSplitMarker, kContinuationTag
#include "wos/record_walker.h"
#include "wos/steps.h"
#include "wos/work_areas.h"

namespace wos {
namespace {

struct AddressFields {
  tablestore::Field nr, csnr, cs, country;
};

Status ResolveAddressFields(tablestore::Workspace& db, AddressFields* f) {
  RETURN_IF_ERROR(db.FieldOf("nr", &f->nr));
  RETURN_IF_ERROR(db.FieldOf("csnr", &f->csnr));
  RETURN_IF_ERROR(db.FieldOf("cs", &f->cs));
  return db.FieldOf("country", &f->country);
}

// The country of the current row: the text after the last comma, with a
// final "." removed; "USA" for any country that mentions it or reads like a
// state code and postal code ("NY 10021"). A reprint address that is not
// the reprint author's gets no country. The address loses a final "." too.
// Reads only the row's own stored fields.
Status DeriveCountry(tablestore::Workspace& db, const AddressFields& f,
                     bool reprint) {
  const std::string cs(db.Text(f.cs));
  std::string country(text::Ltrim(text::Substr(cs, text::Rat(",", cs) + 1)));
  if (country.size() > static_cast<std::size_t>(f.country.width)) {
    country.resize(static_cast<std::size_t>(f.country.width));
  }
  if (reprint && !text::Contains("(reprint", cs)) country.clear();
  std::string_view trimmed = text::Trim(country);
  if (trimmed.ends_with('.')) {
    trimmed.remove_suffix(1);
    country = std::string(trimmed);
  }
  const std::string_view trimmed_cs = text::Trim(cs);
  if (trimmed_cs.ends_with('.')) {
    RETURN_IF_ERROR(
        db.Replace(f.cs, trimmed_cs.substr(0, trimmed_cs.size() - 1)));
  }
  // The field value, blank-padded, decides the state-code test.
  country.resize(static_cast<std::size_t>(f.country.width), ' ');
  if (text::Contains("USA", country) ||
      (text::Substr(country, 3, 1) == " " &&
       text::Val(text::Substr(country, 4, 5)).value > 0)) {
    country = "USA";
  }
  return db.Replace(f.country, country);
}

// Walks the tagged lines once and appends the address and reprint rows.
class AddressReader {
 public:
  explicit AddressReader(Context& ctx)
      : db_(ctx.db),
        lines_(ctx, RecordWalker::Core::kFollow),
        linker_(ctx.db) {}

  Status Prepare();
  Status Run();
  // The first row of `cs` marked deleted; past every row when none was.
  std::int64_t first_marked() const { return first_marked_; }

 private:
  std::string_view Tag() const { return lines_.Tag(); }
  // The line's text without its trailing blanks.
  std::string_view Data() const { return lines_.TrimmedText(); }
  Status NextLine() { return lines_.Next(); }

  Status AddressBlock();
  Status AddressLine(int n);
  Status ReprintBlock();
  Status AppendRow(int area, const AddressFields& f, std::string_view cs,
                   int number);

  tablestore::Workspace& db_;
  RecordWalker lines_;
  AuthorLinker linker_;
  AddressFields cs_, rp_;
  std::int64_t first_marked_ = std::numeric_limits<std::int64_t>::max();
};

Status AddressReader::Prepare() {
  RETURN_IF_ERROR(lines_.Open());

  db_.Select(kAddressArea);
  RETURN_IF_ERROR(db_.Use("cs"));
  RETURN_IF_ERROR(db_.Zap());
  RETURN_IF_ERROR(db_.Copy("rp"));
  RETURN_IF_ERROR(ResolveAddressFields(db_, &cs_));
  db_.Select(kReprintArea);
  RETURN_IF_ERROR(db_.Use("rp"));
  RETURN_IF_ERROR(ResolveAddressFields(db_, &rp_));

  db_.Select(kCsauArea);
  RETURN_IF_ERROR(db_.Use("csau"));
  RETURN_IF_ERROR(db_.Zap());

  db_.Select(kFullNameArea);
  RETURN_IF_ERROR(db_.Use("af"));
  RETURN_IF_ERROR(db_.CreateIndex("au8", "au"));
  db_.Select(kAuthorArea);
  RETURN_IF_ERROR(db_.Use("au"));
  RETURN_IF_ERROR(db_.CreateIndex("au9", "upper(au)"));
  RETURN_IF_ERROR(linker_.Prepare());
  return lines_.Start();
}

Status AddressReader::Run() {
  while (!lines_.AtEnd()) {
    const std::string_view tag = Tag();
    if (text::PrefixEqual(tag, "C1 ")) {
      RETURN_IF_ERROR(AddressBlock());
    } else if (text::PrefixEqual(tag, "RP ")) {
      RETURN_IF_ERROR(ReprintBlock());
    } else {
      RETURN_IF_ERROR(NextLine());
    }
  }
  return Status();
}

Status AddressReader::AddressBlock() {
  int n = 1;
  RETURN_IF_ERROR(AddressLine(n));
  // An address line that ran into the RP line leaves it for the main loop.
  if (!text::PrefixEqual(Tag(), "RP ")) RETURN_IF_ERROR(NextLine());
  while (text::PrefixEqual(Tag(), kContinuationTag) && !lines_.AtEnd()) {
    ++n;
    RETURN_IF_ERROR(AddressLine(n));
    if (!text::PrefixEqual(Tag(), "RP ")) RETURN_IF_ERROR(NextLine());
  }
  return Status();
}

// Handles the current line as address number `n`: rejoins its split pieces,
// links the authors of its bracket list and appends its `cs` row. Leaves
// the walk on the last line it used.
Status AddressReader::AddressLine(int n) {
  std::string t(Data());
  if (text::Contains("[", t)) {
    if (text::Contains(kSplitMarker, Data())) {
      RETURN_IF_ERROR(NextLine());
      while (text::Contains(kSplitMarker, Data()) &&
             Tag() == kContinuationTag && !lines_.AtEnd()) {
        t += Data();
        RETURN_IF_ERROR(NextLine());
      }
      if (!text::Contains("[", Data()) && Tag() == kContinuationTag) {
        t += Data();
      }
      t = text::Strtran(t, kSplitMarker, "");
    }
    const std::int64_t close = text::At("]", t);
    RETURN_IF_ERROR(
        linker_.Link(text::Substr(t, 1, close - 1), lines_.key(), n));
    t = std::string(text::Ltrim(text::Trim(text::Substr(t, close + 1))));
  } else if (text::Contains(kSplitMarker, t)) {
    RETURN_IF_ERROR(NextLine());
    t += Data();
    t = text::Strtran(t, kSplitMarker, "");
  }
  return AppendRow(kAddressArea, cs_, text::Ltrim(t), n);
}

Status AddressReader::ReprintBlock() {
  std::string t(Data());
  RETURN_IF_ERROR(NextLine());
  while (text::PrefixEqual(Tag(), "  ") && !lines_.AtEnd()) {
    if (!t.ends_with(kSplitMarker)) t += ' ';
    t += Data();
    RETURN_IF_ERROR(NextLine());
  }
  t = text::Strtran(t, kSplitMarker, "");

  // Pieces end at ";"; the ";" and the one character after it are dropped.
  // A piece that is empty keeps its number.
  std::string_view rest = t;
  int number = 0;
  bool last = false;
  while (!last) {
    const std::int64_t semicolon = text::At(";", rest);
    std::string_view piece = rest;
    if (semicolon > 0) {
      piece = text::Substr(rest, 1, semicolon - 1);
      rest = text::Substr(rest, semicolon + 2);
    } else {
      last = true;
    }
    ++number;
    const std::int64_t dot = text::At(".", piece);
    if (dot > 0) piece = text::Substr(piece, 1, dot - 1);
    if (text::GreaterThanBlank(text::Trim(piece))) {
      RETURN_IF_ERROR(AppendRow(kReprintArea, rp_, piece, number));
    }
  }
  return Status();
}

Status AddressReader::AppendRow(int area, const AddressFields& f,
                                std::string_view cs, int number) {
  db_.Select(area);
  RETURN_IF_ERROR(db_.Append());
  RETURN_IF_ERROR(db_.Replace(f.cs, cs));
  RETURN_IF_ERROR(db_.Replace(f.csnr, static_cast<double>(number)));
  RETURN_IF_ERROR(db_.Replace(f.nr, lines_.key()));
  // The country comes from the row just stored; an address left empty is
  // marked, and the pack at the end of the step removes it.
  const bool reprint = area == kReprintArea;
  RETURN_IF_ERROR(DeriveCountry(db_, f, reprint));
  if (!reprint && text::Compare(text::Trim(db_.Text(f.cs)), " ") < 0) {
    first_marked_ = std::min(first_marked_, db_.RecNo());
    return db_.Delete();
  }
  return Status();
}

}  // namespace

Status BuildAddressTables(Context& ctx) {
  tablestore::Workspace& db = ctx.db;
  AddressReader reader(ctx);
  RETURN_IF_ERROR(reader.Prepare());
  RETURN_IF_ERROR(reader.Run());
  db.Select(kAddressArea);
  // `cs` was emptied in Prepare: the walk marked every row marked.
  RETURN_IF_ERROR(db.Pack(reader.first_marked()));
  RETURN_IF_ERROR(db.CloseAll());
  return ctx.out.ClearAll();
}

}  // namespace wos
