// Collaboration edges: for every record, every pair of its address rows
// i < j adds 1 to `val` and 2/N^2 to `fval` of the edge between the two
// institutions' vertices in `edgelist` (N = the record's address rows).
//
// The address rows of a record are consecutive in cs1. Each record is read
// once to count N and once more for every row i from row i + 1 on; each
// pair visit costs two searches in `words` and one in `edgelist`, through
// cached index pages, so the work grows with the number of pairs and no
// more.
#include <string>
#include <string_view>

#include "core/error_catalogue.h"
#include "core/error_report.h"
#include "network/steps.h"
#include "network/work_areas.h"
#include "tablestore/structure_rows.h"
#include "text/text.h"

namespace network {
namespace {

constexpr tablestore::StructureRow kEdgeListRows[] = {{"row", "c", 6},
                                                      {"col", "c", 6},
                                                      {"both", "c", 12},
                                                      {"val", "n", 6},
                                                      {"fval", "n", 12, 6}};

struct Vertex {
  double number = 0;
  std::string label;  // "v" and the number, without blanks
};

class EdgeCounter {
 public:
  explicit EdgeCounter(Context& ctx) : ctx_(ctx), db_(ctx.db) {}

  Status Prepare();
  Status Run();

 private:
  Status FindVertex(std::string_view name, Vertex* vertex);
  Status CountPair(const Vertex& a, const Vertex& b, double share);
  Status CheckLabelWidth(const std::string& label,
                         const tablestore::Field& field, const char* name);

  Context& ctx_;
  tablestore::Workspace& db_;
  tablestore::Field nr_, country_;
  tablestore::Field varnr_, varname_;
  tablestore::Field row_, col_, both_, val_, fval_;
};

Status EdgeCounter::Prepare() {
  db_.Select(kEdgeArea);
  RETURN_IF_ERROR(tablestore::WriteStructureTable(db_, "temp", kEdgeListRows));
  RETURN_IF_ERROR(db_.CreateFrom("edgelist", "temp"));
  RETURN_IF_ERROR(db_.CreateIndex("both", "both"));
  RETURN_IF_ERROR(db_.FieldOf("row", &row_));
  RETURN_IF_ERROR(db_.FieldOf("col", &col_));
  RETURN_IF_ERROR(db_.FieldOf("both", &both_));
  RETURN_IF_ERROR(db_.FieldOf("val", &val_));
  RETURN_IF_ERROR(db_.FieldOf("fval", &fval_));

  db_.Select(kWordsArea);
  RETURN_IF_ERROR(db_.FieldOf("varnr", &varnr_));
  RETURN_IF_ERROR(db_.FieldOf("varname", &varname_));

  db_.Select(kAddressArea);
  RETURN_IF_ERROR(db_.Use("cs1"));
  RETURN_IF_ERROR(db_.FieldOf("nr", &nr_));
  return db_.FieldOf("country", &country_);
}

// Searches `words` for the name; the index key is 50 characters wide, so
// the first 50 characters decide. Every name of cs1 is in `words`.
Status EdgeCounter::FindVertex(std::string_view name, Vertex* vertex) {
  db_.Select(kWordsArea);
  RETURN_IF_ERROR(db_.Seek(name));
  vertex->number = db_.Num(varnr_).value;
  vertex->label = std::string(text::Trim(db_.Text(varname_)));
  db_.Select(kAddressArea);
  return Status();
}

// A label cut to its field would merge two vertices silently (more than
// 99,999 institutions): report the data-width error on the field instead,
// with only "Quit" offered, so that no wrong network is written.
Status EdgeCounter::CheckLabelWidth(const std::string& label,
                                    const tablestore::Field& field,
                                    const char* name) {
  if (label.size() <= static_cast<std::size_t>(field.width)) return Status();
  return core::Report(ctx_.report, core::errors::DataWidthQuitOnly(name));
}

Status EdgeCounter::CountPair(const Vertex& a, const Vertex& b, double share) {
  const Vertex& low = a.number <= b.number ? a : b;
  const Vertex& high = a.number <= b.number ? b : a;
  RETURN_IF_ERROR(CheckLabelWidth(low.label, row_, "ROW"));
  RETURN_IF_ERROR(CheckLabelWidth(high.label, col_, "COL"));
  // The "_" ends the key, so that v1v2_ does not find v1v23_. With two
  // five-digit numbers it falls outside the 12-character key; the search
  // then compares 12 characters, which still name exactly one pair.
  std::string key = low.label;
  key += high.label;
  key += '_';

  db_.Select(kEdgeArea);
  bool found = false;
  RETURN_IF_ERROR(db_.Seek(key, &found));
  if (found) {
    RETURN_IF_ERROR(db_.Replace(val_, db_.Num(val_).value + 1));
    RETURN_IF_ERROR(db_.Replace(fval_, db_.Num(fval_).value + share));
  } else {
    RETURN_IF_ERROR(db_.Append());
    RETURN_IF_ERROR(db_.Replace(row_, low.label));
    RETURN_IF_ERROR(db_.Replace(col_, high.label));
    RETURN_IF_ERROR(db_.Replace(both_, key));
    RETURN_IF_ERROR(db_.Replace(val_, 1.0));
    RETURN_IF_ERROR(db_.Replace(fval_, share));
  }
  db_.Select(kAddressArea);
  return Status();
}

Status EdgeCounter::Run() {
  db_.Select(kAddressArea);
  Vertex a, b;
  std::string group;
  while (!db_.Eof()) {
    const std::int64_t group_start = db_.RecNo();
    group = std::string(text::Trim(db_.Text(nr_)));
    auto in_group = [&] {
      return !db_.Eof() && text::Trim(db_.Text(nr_)) == group;
    };

    std::int64_t n = 1;
    RETURN_IF_ERROR(db_.Skip());
    while (in_group()) {
      ++n;
      RETURN_IF_ERROR(db_.Skip());
    }
    // Each pair adds 2/N^2; rounding to six decimals happens on every store.
    const double share =
        2.0 / (static_cast<double>(n) * static_cast<double>(n));

    RETURN_IF_ERROR(db_.GoTo(group_start));
    while (in_group()) {
      const std::int64_t row_i = db_.RecNo();
      stage::AdvanceRow(ctx_, "cs1");
      RETURN_IF_ERROR(FindVertex(db_.Text(country_), &a));
      RETURN_IF_ERROR(db_.Skip());
      while (in_group()) {
        RETURN_IF_ERROR(FindVertex(db_.Text(country_), &b));
        RETURN_IF_ERROR(CountPair(a, b, share));
        RETURN_IF_ERROR(db_.Skip());
      }
      RETURN_IF_ERROR(db_.GoTo(row_i));
      RETURN_IF_ERROR(db_.Skip());
    }
  }
  return Status();
}

}  // namespace

Status AccumulateEdges(Context& ctx) {
  EdgeCounter counter(ctx);
  RETURN_IF_ERROR(counter.Prepare());
  return counter.Run();
}

}  // namespace network
