// report.html: one self-contained page (inline style, script, SVG and JSON
// data; no fetch of any kind) built from the figures. The page is a list
// of sections, each written by one function from kSections in
// html_page.cc; a table is one HtmlTable, so a new table is a function
// that fills one and a row in that list.
#ifndef AFFILNET_REPORT_PAGE_HTML_PAGE_H_
#define AFFILNET_REPORT_PAGE_HTML_PAGE_H_

#include <string>
#include <vector>

#include "report/page/figures.h"

namespace report {

struct HtmlTable {
  struct Column {
    std::string heading;
    bool numeric = false;  // right-aligned
    bool name = false;     // may wrap
  };
  std::string caption;
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;  // display text, unescaped
  std::string empty;  // shown instead of rows when there are none
  // The page's script sorts the table by a click on a column heading and
  // filters its rows by the text typed into the box above it; only the
  // first `shown` rows that match are shown (0: all).
  bool sortable = true;
  std::size_t shown = 0;
  std::string note;  // under the caption, e.g. where the other rows are
  // A tooltip of the first name column, by row (may be shorter).
  std::vector<std::string> titles;
};

// Appends `table` as <h3> and <table>, every cell escaped.
void AppendTable(const HtmlTable& table, std::string* out);

// The whole page.
std::string ReportPage(const Figures& figures);

}  // namespace report

#endif  // AFFILNET_REPORT_PAGE_HTML_PAGE_H_
