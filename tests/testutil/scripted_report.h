// An ErrorReport for tests: answers from a script of letters ("R" Retry,
// "D" Default, "Q" Quit), one letter per question, and records every error
// it was asked about with the routines active at that moment. When the
// script runs out it answers Quit, so a test that meets an unexpected error
// ends instead of looping; with no script at all it quits at once.
#ifndef AFFILNET_TESTUTIL_SCRIPTED_REPORT_H_
#define AFFILNET_TESTUTIL_SCRIPTED_REPORT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "core/call_stack.h"
#include "core/error_report.h"

namespace testutil {

class ScriptedReport : public core::ErrorReport {
 public:
  explicit ScriptedReport(std::string script = "") : script_(script) {}

  core::Answer Ask(const core::Error& error) override;

  const std::vector<core::Error>& asked() const { return asked_; }
  // Message() of every error asked, in order.
  std::vector<std::string> Messages() const;
  // The routines active when the error asked()[i] was asked, innermost
  // first. REQUIRES: i < asked().size()
  const std::vector<core::Frame>& routines(std::size_t i) const {
    return routines_[i];
  }
  // Answers not used yet.
  std::size_t remaining() const { return script_.size() - next_; }
  // Replaces the script and forgets the errors asked.
  void Reset(std::string script);

 private:
  std::string script_;
  std::size_t next_ = 0;
  std::vector<core::Error> asked_;
  std::vector<std::vector<core::Frame>> routines_;
};

}  // namespace testutil

#endif  // AFFILNET_TESTUTIL_SCRIPTED_REPORT_H_
