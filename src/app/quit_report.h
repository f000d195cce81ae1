// The report written to standard error when the user quits from the error
// report: a line end, the message, a blank and "(DOS Error n)" when there
// is an operating-system code, then for each routine active at the error,
// innermost first, a line end, "Called from NAME(LINE)" and two blanks.
#ifndef AFFILNET_APP_QUIT_REPORT_H_
#define AFFILNET_APP_QUIT_REPORT_H_

#include <string>

#include "core/status.h"

namespace app {

// REQUIRES: !status.ok()
std::string QuitReportText(const core::Status& status);

}  // namespace app

#endif  // AFFILNET_APP_QUIT_REPORT_H_
