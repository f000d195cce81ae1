/*
 * Records each question before choosing its answer, so `asked_` and `routines_` grow together and
 * one index fits both.
 */
#include "testutil/scripted_report.h"

namespace testutil {

core::Answer ScriptedReport::Ask(const core::Error& error) {
  asked_.push_back(error);
  routines_.push_back(core::ActiveRoutines());
  char letter = next_ < script_.size() ? script_[next_++] : 'Q';
  switch (letter) {
    case 'R':
    case 'r':
      return core::Answer::kRetry;
    case 'D':
    case 'd':
      return core::Answer::kDefault;
    default:
      return core::Answer::kQuit;
  }
}

std::vector<std::string> ScriptedReport::Messages() const {
  std::vector<std::string> out;
  for (const core::Error& e : asked_) out.push_back(e.Message());
  return out;
}

void ScriptedReport::Reset(std::string script) {
  script_ = std::move(script);
  // Must restart with the script, because remaining() subtracts this unsigned position from the
  // script's length.
  next_ = 0;
  asked_.clear();
  routines_.clear();
}

}  // namespace testutil
