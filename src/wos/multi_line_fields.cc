// The second pass over `data`: every tag whose value may run over several
// lines. The list tables `au`, `af` and `em` get one row per line of an AU,
// AF or EM tag, numbered by `aunr` within the tag; eleven fields of `core`
// (title, source, series, categories, keywords, funding texts, abstract)
// get the joined text of their lines. Ends with the index au.ntx of `af` on
// its names.
//
// A multi-line field is written again at every continuation line, each time
// from the whole text joined so far; memo fields too, so the memo file
// holds each intermediate value as the run wrote it.
#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"
#include "wos/normalize_chunk.h"  // the split marker, kContinuationTag
#include "wos/record_walker.h"
#include "wos/steps.h"
#include "wos/work_areas.h"

namespace wos {
namespace {

// The list tables and their areas, in the order of TagUse::which.
constexpr const char* kListTables[] = {"au", "af", "em"};
constexpr int kListAreas[] = {kAuArea, kAfArea, kEmArea};

enum class Kind {
  kTitle,     // "TI "
  kLine,      // "SC ", "WC ", "ID ": a plain text field
  kFunding,   // "FU ", "FX ": a text field and a memo of the whole text
  kAbstract,  // "AB "
  kSource,    // "SO ", "SE "
  kList,      // "AU ", "AF ", "EM "
  kOther,
};

// What a line's tag starts, and which field or list it fills (an index into
// the matching array of Fields below).
struct TagUse {
  Kind kind = Kind::kOther;
  int which = 0;
};

// Compared in this order; the first match decides. Tags are three
// characters, so prefix-equal with a three-character literal is equality.
TagUse Classify(std::string_view tag) {
  static constexpr struct {
    std::string_view tag;
    TagUse use;
  } kTags[] = {
      {"TI ", {Kind::kTitle, 0}},    {"SC ", {Kind::kLine, 0}},
      {"WC ", {Kind::kLine, 1}},     {"ID ", {Kind::kLine, 2}},
      {"FU ", {Kind::kFunding, 0}},  {"FX ", {Kind::kFunding, 1}},
      {"AB ", {Kind::kAbstract, 0}}, {"SO ", {Kind::kSource, 0}},
      {"SE ", {Kind::kSource, 1}},   {"AU ", {Kind::kList, 0}},
      {"AF ", {Kind::kList, 1}},     {"EM ", {Kind::kList, 2}},
  };
  if (tag.size() < 3) return TagUse{};
  const std::uint32_t code = TagCode(tag);
  for (const auto& entry : kTags) {
    if (code == TagCode(entry.tag)) return entry.use;
  }
  return TagUse{};
}

// Cuts trailing blanks off `s` in place.
void TrimInPlace(std::string& s) { s.resize(text::Trim(s).size()); }

struct Fields {
  // core, in its area
  tablestore::Field ti, ab, so_se[2], line[3], short_text[2], long_text[2];
  // au, af, em, in their areas
  tablestore::Field list_nr[3], list_au[3], list_aunr[3];
};

class MultiLinePass {
 public:
  explicit MultiLinePass(Context& ctx)
      : db_(ctx.db), lines_(ctx, RecordWalker::Core::kFollow) {}

  Status Run();

 private:
  Status TextField(const TagUse& use);
  Status WriteFirst(const TagUse& use);
  Status WriteJoined(const TagUse& use);
  Status List(int which);
  bool OnContinuation() const {
    return text::PrefixEqual(lines_.Tag(), kContinuationTag);
  }

  tablestore::Workspace& db_;
  RecordWalker lines_;
  Fields f_;
  std::string value_;  // the text of the field being joined
  std::string title_;  // what is written to ti
};

Status MultiLinePass::Run() {
  RETURN_IF_ERROR(lines_.Open());
  db_.Select(kCoreArea);
  RETURN_IF_ERROR(db_.FieldOf("ti", &f_.ti));
  RETURN_IF_ERROR(db_.FieldOf("ab", &f_.ab));
  RETURN_IF_ERROR(db_.FieldOf("so", &f_.so_se[0]));
  RETURN_IF_ERROR(db_.FieldOf("se", &f_.so_se[1]));
  RETURN_IF_ERROR(db_.FieldOf("sc", &f_.line[0]));
  RETURN_IF_ERROR(db_.FieldOf("wc", &f_.line[1]));
  RETURN_IF_ERROR(db_.FieldOf("id", &f_.line[2]));
  RETURN_IF_ERROR(db_.FieldOf("fu", &f_.short_text[0]));
  RETURN_IF_ERROR(db_.FieldOf("fx", &f_.short_text[1]));
  RETURN_IF_ERROR(db_.FieldOf("fu_long", &f_.long_text[0]));
  RETURN_IF_ERROR(db_.FieldOf("fx_long", &f_.long_text[1]));

  for (int i = 0; i < 3; ++i) {
    db_.Select(kListAreas[i]);
    RETURN_IF_ERROR(db_.Use(kListTables[i]));
    RETURN_IF_ERROR(db_.Zap());
    RETURN_IF_ERROR(db_.FieldOf("nr", &f_.list_nr[i]));
    RETURN_IF_ERROR(db_.FieldOf("au", &f_.list_au[i]));
    RETURN_IF_ERROR(db_.FieldOf("aunr", &f_.list_aunr[i]));
  }

  // A field or list returns on the line after its last continuation line,
  // which is examined from the start.
  RETURN_IF_ERROR(lines_.Start());
  while (!lines_.AtEnd()) {
    TagUse use = Classify(lines_.Tag());
    switch (use.kind) {
      case Kind::kList:
        RETURN_IF_ERROR(List(use.which));
        break;
      case Kind::kOther:
        RETURN_IF_ERROR(lines_.Next());
        break;
      default:
        RETURN_IF_ERROR(TextField(use));
        break;
    }
  }

  // au.ntx on the names of af, then every table closed.
  db_.Select(kAfArea);
  RETURN_IF_ERROR(db_.CreateIndex("au", "au"));
  return db_.CloseAll();
}

Status MultiLinePass::TextField(const TagUse& use) {
  value_.assign(lines_.Text());
  RETURN_IF_ERROR(WriteFirst(use));
  RETURN_IF_ERROR(lines_.Next());
  while (OnContinuation() && !lines_.AtEnd()) {
    std::string_view line = lines_.Text();
    TrimInPlace(value_);
    if (use.kind == Kind::kTitle && value_.ends_with(kSplitMarker)) {
      // A title cut by the input normalisation: the marker goes and the
      // pieces join without a gap, however many pieces there are.
      value_.resize(value_.size() - kSplitMarker.size());
    } else {
      value_ += ' ';
    }
    value_ += line;
    if (use.kind == Kind::kSource) TrimInPlace(value_);
    RETURN_IF_ERROR(WriteJoined(use));
    RETURN_IF_ERROR(lines_.Next());
  }
  return Status();
}

// The first line's value: every field takes it as it stands (the store cuts
// it to the field width; the abstract memo keeps all of it).
Status MultiLinePass::WriteFirst(const TagUse& use) {
  switch (use.kind) {
    case Kind::kTitle:
      return db_.Replace(f_.ti, value_);
    case Kind::kLine:
      return db_.Replace(f_.line[use.which], value_);
    case Kind::kFunding:
      return db_.Replace(f_.short_text[use.which], value_);
    case Kind::kAbstract:
      return db_.Replace(f_.ab, value_);
    case Kind::kSource:
      return db_.Replace(f_.so_se[use.which], value_);
    default:
      return Status();
  }
}

// After each continuation line, from the text joined so far.
Status MultiLinePass::WriteJoined(const TagUse& use) {
  switch (use.kind) {
    case Kind::kTitle:
      // A marker left inside the text with the blank of a join after it
      // (one the join did not see, such as one followed by more text on
      // the same line) is dropped as well.
      title_ = text::Strtran(value_, kJoinedSplitMarker, "");
      return db_.Replace(f_.ti, title_);
    case Kind::kFunding:
      RETURN_IF_ERROR(db_.Replace(f_.short_text[use.which], value_));
      return db_.Replace(f_.long_text[use.which], text::Trim(value_));
    default:
      return WriteFirst(use);
  }
}

Status MultiLinePass::List(int which) {
  const int area = kListAreas[which];
  const tablestore::Field& nr = f_.list_nr[which];
  const tablestore::Field& au = f_.list_au[which];
  const tablestore::Field& aunr = f_.list_aunr[which];
  int n = 1;
  for (;;) {
    // The line's text, without trailing blanks; the field keeps 80.
    value_.assign(lines_.TrimmedText());
    db_.Select(area);
    RETURN_IF_ERROR(db_.Append());
    RETURN_IF_ERROR(db_.Replace(au, value_));
    RETURN_IF_ERROR(db_.Replace(nr, lines_.key()));
    RETURN_IF_ERROR(db_.Replace(aunr, n));
    RETURN_IF_ERROR(lines_.Next());
    if (!OnContinuation() || lines_.AtEnd()) return Status();
    ++n;
  }
}

}  // namespace

Status FillMultiLineFields(Context& ctx) {
  MultiLinePass pass(ctx);
  RETURN_IF_ERROR(pass.Run());
  // Clear all: with the tables closed, line output's part remains.
  return ctx.out.ClearAll();
}

}  // namespace wos
