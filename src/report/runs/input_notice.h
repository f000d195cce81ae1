// The notice given when the runs hold 0 or 1 records or no address: the
// tables are sound, but their data.txt was most likely not what affilnet
// reads. It is a notice, not an error: the report is still written.
#ifndef AFFILNET_REPORT_RUNS_INPUT_NOTICE_H_
#define AFFILNET_REPORT_RUNS_INPUT_NOTICE_H_

#include <cstdint>
#include <string>

namespace report {

// One paragraph without a line end, for standard error and the page.
inline std::string InputNotice(std::int64_t records, std::int64_t addresses) {
  std::string what = std::to_string(records) +
                     (records == 1 ? " record" : " records") +
                     (addresses == 0 ? " and no addresses" : "");
  return "the runs hold " + what +
         ": the export was likely not a Web of Science \"Plain text\" "
         "export. Likely causes: a tab-delimited or other export format "
         "(CSV, BibTeX, RIS), a file saved as UTF-16, or a file that is not "
         "an export at all. Export again as \"Plain text\" with the full "
         "record, or convert it with affilnet-convert, and run affilnet "
         "again.";
}

}  // namespace report

#endif  // AFFILNET_REPORT_RUNS_INPUT_NOTICE_H_
