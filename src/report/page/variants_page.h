// The "Possible variants" section of report.html: the candidates of the
// variant search (variants.h) as a table whose rows the user ticks, and a
// button that writes the ticked rows as a thesaurus (thesaurus.h, the
// format of variants.txt) for --thesaurus:
//
//   [x] # Name Addresses Replace by Addresses Country Confidence Cities
//       Evidence Shared authors
//
// A row is ticked when the page opens if its confidence is kTickConfidence
// or more. The script reads the names from the page's data block
// (report_data.h: variants[row].name, .target_name), so the file holds the
// labels byte for byte; it builds the file in the page and hands it to the
// browser as a download, without any request. Its hash stands in the
// page's Content-Security-Policy beside that of the main script
// (page_assets.h).
#ifndef AFFILNET_REPORT_PAGE_VARIANTS_PAGE_H_
#define AFFILNET_REPORT_PAGE_VARIANTS_PAGE_H_

#include <string>
#include <string_view>

#include "report/page/figures.h"

namespace report {

void AppendVariantsSection(const Figures& f, std::string* out);

extern const std::string_view kVariantsScript;
extern const std::string_view kVariantsScriptHash;  // "sha256-..."

}  // namespace report

#endif  // AFFILNET_REPORT_PAGE_VARIANTS_PAGE_H_
