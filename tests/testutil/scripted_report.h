// An error report that answers from a script ('R' retry, 'D' default, 'Q'
// quit; Quit once the script is used up) and records every error asked.
#ifndef AFFILNET_TESTUTIL_SCRIPTED_REPORT_H_
#define AFFILNET_TESTUTIL_SCRIPTED_REPORT_H_

#include <string>
#include <vector>

#include "core/error_report.h"

namespace testutil {

class ScriptedReport : public core::ErrorReport {
 public:
  explicit ScriptedReport(std::string script = "")
      : script_(std::move(script)) {}

  core::Answer Ask(const core::Error& error) override {
    asked.push_back(error);
    char c = next_ < script_.size() ? script_[next_++] : 'Q';
    return c == 'R'   ? core::Answer::kRetry
           : c == 'D' ? core::Answer::kDefault
                      : core::Answer::kQuit;
  }

  std::vector<core::Error> asked;

 private:
  std::string script_;
  std::size_t next_ = 0;
};

}  // namespace testutil

#endif  // AFFILNET_TESTUTIL_SCRIPTED_REPORT_H_
