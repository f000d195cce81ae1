// Cited references: every line of every CR tag becomes one row of `cr`, keyed
// by the citing record. Each row gets the reference text without its DOI
// part, the DOI part and the cited source; from what was stored, the cited
// first author and year are derived on the same row right away (it reads
// only that row, so the table is written once rather than once more in a
// second pass), and a row without text is marked deleted; the pack at the
// end removes the marked rows.
//
// A cited reference is a list of elements separated by ", ": author, year,
// source, further elements and possibly a DOI part that begins with "DOI".
// Any element may be missing, so every derivation below takes what stands in
// the expected place and keeps going.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "text/number.h"
#include "text/text.h"
#include "wos/normalize_chunk.h"  // kSplitMarker, kContinuationTag
#include "wos/record_walker.h"
#include "wos/steps.h"
#include "wos/work_areas.h"

namespace wos {
namespace {

using tablestore::Field;
using tablestore::Workspace;

constexpr std::string_view kDoiStart = ", DOI";
constexpr std::string_view kBlankRun = "   ";
constexpr std::int64_t kTextLimit = 90;  // of `cr` (a field of 254)
constexpr std::int64_t kSourceLimit = 40;
constexpr std::int64_t kDoiLimit = 90;

// The cited source of reference text `t`: its third element, or its second
// when the reference starts with a year ("19.." or "20.."). A four-digit
// number at its end (a year or volume run into the source) is dropped, and a
// source that starts with a number is a patent. The result views `t` or a
// literal.
std::string_view CitedSource(std::string_view t) {
  std::string_view source = " ";
  std::string_view year_first_source;
  // Each "," is looked for once: At gives 0 where Contains is false.
  if (const std::int64_t first = text::At(",", t); first > 0) {
    // After the first "," comes its blank; both are dropped.
    source = text::Substr(t, first + 2);
    const std::int64_t second = text::At(",", source);
    if (text::PrefixEqual(t, "19") || text::PrefixEqual(t, "20")) {
      year_first_source =
          second > 0 ? text::Substr(source, 1, second - 1) : source;
    }
    if (second > 0) {
      source = text::Substr(source, second + 2);
      if (const std::int64_t third = text::At(",", source); third > 0) {
        source = text::Substr(source, 1, third - 1);
      }
    } else {
      source = " ";
    }
  }
  if (text::GreaterThanBlank(year_first_source)) source = year_first_source;
  source = text::Trim(source);
  if (text::Val(text::Substr(source, -4)).value > 0) {
    if (text::Val(source).value > 0) return "PATENT";
    const auto length = static_cast<std::int64_t>(source.size());
    source = text::Trim(text::Substr(source, 1, length - 4));
  }
  return source;
}

// The fields of `cr` the derivation reads and writes.
struct DerivedFields {
  Field cr, rau, rpy, journalcr;
};

// On the current `cr` row: cuts the stored source at its first run of three
// blanks and derives the cited author and year from the stored reference
// text.
Status DeriveAuthorAndYear(Workspace& db, const DerivedFields& f,
                           std::string& scratch) {
  const std::string_view source = db.Text(f.journalcr);
  const std::int64_t run = text::At(kBlankRun, source);
  // The cut keeps the first blank of the run. Within the blank fill it
  // changes nothing, so only a source with text after the run is stored.
  if (run > 0 && static_cast<std::int64_t>(text::Trim(source).size()) > run) {
    scratch.assign(text::Substr(source, 1, run));
    RETURN_IF_ERROR(db.Replace(f.journalcr, scratch));
  }
  scratch.assign(db.Text(f.cr));
  if (const std::int64_t comma = text::At(",", scratch); comma > 0) {
    const text::Number year = text::Val(text::Substr(scratch, comma + 2, 4));
    RETURN_IF_ERROR(db.Replace(f.rau, text::Substr(scratch, 1, comma - 1)));
    if (year.value > 0) RETURN_IF_ERROR(db.Replace(f.rpy, year.value));
  }
  return Status();
}

// Walks the records of `data` and appends to `cr`.
class ReferenceLines {
 public:
  explicit ReferenceLines(Context& ctx)
      : db_(ctx.db), lines_(ctx, RecordWalker::Core::kFollow) {}

  // The first row of `cr` marked deleted; past every row when none was.
  std::int64_t first_marked() const { return first_marked_; }

  Status Run() {
    RETURN_IF_ERROR(lines_.Open());
    db_.Select(kCrArea);
    RETURN_IF_ERROR(db_.Use("cr"));
    RETURN_IF_ERROR(db_.Zap());
    RETURN_IF_ERROR(db_.FieldOf("nr", &nr_));
    RETURN_IF_ERROR(db_.FieldOf("cr", &derived_.cr));
    RETURN_IF_ERROR(db_.FieldOf("journalcr", &derived_.journalcr));
    RETURN_IF_ERROR(db_.FieldOf("doi", &doi_));
    RETURN_IF_ERROR(db_.FieldOf("rau", &derived_.rau));
    RETURN_IF_ERROR(db_.FieldOf("rpy", &derived_.rpy));

    RETURN_IF_ERROR(lines_.Start());
    while (!lines_.AtEnd()) {
      if (text::PrefixEqual(lines_.Tag(), "CR ")) {
        RETURN_IF_ERROR(HandleLine());
        RETURN_IF_ERROR(lines_.Next());
        // The line that ends the continuation lines is examined again by
        // the loop, without moving.
        while (text::PrefixEqual(lines_.Tag(), kContinuationTag) &&
               !lines_.AtEnd()) {
          RETURN_IF_ERROR(HandleLine());
          RETURN_IF_ERROR(lines_.Next());
        }
      } else {
        RETURN_IF_ERROR(lines_.Next());
      }
    }
    return Status();
  }

 private:
  // One reference line at the current line of `data`; may move on by one
  // line to join a piece of the same reference.
  Status HandleLine() {
    text_.assign(lines_.TrimmedText());
    if (text::Contains(kSplitMarker, text_)) {
      // Normalisation cut this line; its rest is the next line. The pieces
      // join without a gap.
      RETURN_IF_ERROR(AppendNextLine());
      text_ = text::Strtran(text_, kSplitMarker, "");
    }
    std::string_view doi = " ";
    if (text::Contains(kDoiStart, text_)) {
      if (text_.ends_with(kDoiStart)) {
        // The identifier was carried over to the next line.
        text_.push_back(' ');
        RETURN_IF_ERROR(AppendNextLine());
      }
      const std::int64_t at = text::At(kDoiStart, text_);
      doi_part_.assign(text::Substr(text_, at + 2));
      text_.resize(static_cast<std::size_t>(at - 1));
      doi = doi_part_;
    }

    db_.Select(kCrArea);
    RETURN_IF_ERROR(db_.Append());
    const std::string_view source = CitedSource(text_);
    RETURN_IF_ERROR(
        db_.Replace(derived_.cr, text::Substr(text_, 1, kTextLimit)));
    RETURN_IF_ERROR(
        db_.Replace(derived_.journalcr, text::Substr(source, 1, kSourceLimit)));
    RETURN_IF_ERROR(db_.Replace(nr_, lines_.key()));
    RETURN_IF_ERROR(db_.Replace(doi_, text::Substr(doi, 1, kDoiLimit)));
    RETURN_IF_ERROR(DeriveAuthorAndYear(db_, derived_, scratch_));
    // A row whose reference text is empty or starts below the blank is
    // marked here and removed by the pack at the end.
    if (text::Compare(text::Trim(db_.Text(derived_.cr)), " ") < 0) {
      first_marked_ = std::min(first_marked_, db_.RecNo());
      return db_.Delete();
    }
    return Status();
  }

  // Moves to the next line and appends its text without its blanks at
  // either end, whatever its tag, except that a "PT " line is never taken:
  // it opens the next record, and its text belongs to no reference. The
  // position then stays.
  Status AppendNextLine() {
    const std::int64_t line = lines_.line();
    RETURN_IF_ERROR(lines_.Next());
    if (lines_.AtRecordStart()) return lines_.ReturnTo(line);
    text_.append(text::Ltrim(lines_.TrimmedText()));
    return Status();
  }

  Workspace& db_;
  RecordWalker lines_;
  Field nr_, doi_;
  DerivedFields derived_;
  std::string text_;
  std::string scratch_;
  std::string doi_part_;
  std::int64_t first_marked_ = std::numeric_limits<std::int64_t>::max();
};

}  // namespace

Status BuildCitedReferences(Context& ctx) {
  Workspace& db = ctx.db;
  std::int64_t first_marked = 0;
  {
    ReferenceLines references(ctx);
    RETURN_IF_ERROR(references.Run());
    first_marked = references.first_marked();
  }
  RETURN_IF_ERROR(db.CloseAll());
  // This was the last walk over `data`: its compact copy goes, and with it
  // the room it takes on the disk.
  DropDataCopy(ctx);
  db.Select(kCrAloneArea);
  RETURN_IF_ERROR(db.Use("cr"));
  // `cr` was emptied before the walk, so every row marked is one the walk
  // marked: the rows before the first of them need not be read. Mostly
  // none is marked, and the pack reads nothing.
  RETURN_IF_ERROR(db.Pack(first_marked));
  return db.CloseAll();
}

}  // namespace wos
