/*
 * Formats a failed status as one string with no closing line end; the routine lines are added only
 * for a quit, in the order routines() yields them.
 */
#include "app/quit_report.h"

namespace app {

std::string QuitReportText(const core::Status& status) {
  const core::Error& error = status.error();
  std::string text = "\n";
  text += error.Message();
  std::string os_text = error.OsText();
  if (!os_text.empty()) {
    text += ' ';
    text += os_text;
  }
  if (status.is_quit()) {
    for (const core::Frame& frame : status.routines()) {
      text += "\nCalled from ";
      text += frame.routine;
      text += '(';
      text += std::to_string(frame.line);
      text += ")  ";
    }
  }
  return text;
}

}  // namespace app
