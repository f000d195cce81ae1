// The two network files, written line by line through the alternate file
// (and so echoed on the screen while console output is on):
//
//   *Vertices   n                 (no line end before it)
//   1 "UnivAmsterdam"             one line per vertex, by number; the
//                                 label as text/pajek_label.h writes it
//   ...
//   *Edges
//   10   11   3                   one line per edge, in key order of `both`
//   ...                           (v10v11_ before v1v10_: not numeric)
//   CR LF after the last line
//
// mtrx.net carries the integer counts; fmtrx.net the fractional counts with
// six decimals, for the edges whose count is above 0 only. Neither file gets
// the 0x1A end mark: Pajek readers reject it and none needs it.
#include <string>
#include <string_view>

#include "network/steps.h"
#include "network/work_areas.h"
#include "text/number.h"
#include "text/pajek_label.h"
#include "text/text.h"

namespace network {
namespace {

struct WordFields {
  tablestore::Field word, varnr;
};
struct EdgeFields {
  tablestore::Field row, col, val, fval;
};

// "*Vertices   n", then one line per vertex, in vertex number order.
Status WriteVertices(Context& ctx, const WordFields& f) {
  tablestore::Workspace& db = ctx.db;
  db.Select(kWordsArea);
  std::string line = "*Vertices   ";
  line += text::Ltrim(text::Str(text::Whole(db.RecCount())));
  RETURN_IF_ERROR(ctx.out.QQOut(line));
  RETURN_IF_ERROR(db.GoTop());
  while (!db.Eof()) {
    line = text::Ltrim(text::Str(db.Num(f.varnr)));
    line += ' ';
    text::AppendPajekLabel(text::Trim(db.Text(f.word)), &line);
    RETURN_IF_ERROR(ctx.out.QOut(line));
    RETURN_IF_ERROR(db.Skip());
  }
  return ctx.out.QOut("*Edges");
}

// One line per edge in `both` order; `fractional` writes fval (rows above 0
// only) instead of val.
Status WriteEdges(Context& ctx, const EdgeFields& f, bool fractional) {
  tablestore::Workspace& db = ctx.db;
  db.Select(kEdgeArea);
  RETURN_IF_ERROR(db.GoTop());
  std::string line;
  while (!db.Eof()) {
    const text::Number count = db.Num(fractional ? f.fval : f.val);
    if (!fractional || count.value > 0) {
      line = text::Trim(text::Substr(db.Text(f.row), 2));
      line += "   ";
      line += text::Trim(text::Substr(db.Text(f.col), 2));
      line += "   ";
      line += text::Ltrim(text::Str(count));
      RETURN_IF_ERROR(ctx.out.QOut(line));
    }
    RETURN_IF_ERROR(db.Skip());
  }
  return ctx.out.QOut();
}

}  // namespace

Status WriteNetworkFiles(Context& ctx) {
  tablestore::Workspace& db = ctx.db;
  text::LineOutput& out = ctx.out;
  // The tables of the edge step are written out complete first.
  RETURN_IF_ERROR(db.CloseAll());

  WordFields words;
  db.Select(kWordsArea);
  RETURN_IF_ERROR(db.Use("words"));
  RETURN_IF_ERROR(db.FieldOf("word", &words.word));
  RETURN_IF_ERROR(db.FieldOf("varnr", &words.varnr));
  RETURN_IF_ERROR(db.CreateIndex("varnr", "varnr"));

  RETURN_IF_ERROR(
      out.SetAlternateFile(kIntegerNetworkFile, /*end_mark=*/false));
  out.SetAlternate(true);
  RETURN_IF_ERROR(WriteVertices(ctx, words));

  EdgeFields edges;
  db.Select(kEdgeArea);
  RETURN_IF_ERROR(db.Use("edgelist"));
  RETURN_IF_ERROR(db.CreateIndex("both", "both"));
  RETURN_IF_ERROR(db.FieldOf("row", &edges.row));
  RETURN_IF_ERROR(db.FieldOf("col", &edges.col));
  RETURN_IF_ERROR(db.FieldOf("val", &edges.val));
  RETURN_IF_ERROR(db.FieldOf("fval", &edges.fval));
  RETURN_IF_ERROR(WriteEdges(ctx, edges, /*fractional=*/false));
  RETURN_IF_ERROR(out.SetAlternateFile(""));
  out.SetAlternate(false);

  // The printer file of the abstract export is not kept.
  ctx.files.Erase("temp.txt");

  RETURN_IF_ERROR(
      out.SetAlternateFile(kFractionalNetworkFile, /*end_mark=*/false));
  out.SetAlternate(true);
  db.Select(kWordsArea);
  RETURN_IF_ERROR(db.CreateIndex("varnr", "varnr"));
  RETURN_IF_ERROR(WriteVertices(ctx, words));
  RETURN_IF_ERROR(WriteEdges(ctx, edges, /*fractional=*/true));
  return out.SetAlternateFile("");
}

}  // namespace network
