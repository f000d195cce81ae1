// The one path by which a failure reaches the user. Lower layers return a
// failed Status; the operation that the stages called hands its Error to the
// ErrorReport through RunReported, which repeats the failed step on "Retry",
// gives up on "Default" and turns "Quit" into a quit Status.
#ifndef AFFILNET_CORE_ERROR_REPORT_H_
#define AFFILNET_CORE_ERROR_REPORT_H_

#include <utility>

#include "core/status.h"

namespace core {

enum class Answer { kRetry, kDefault, kQuit };

class ErrorReport {
 public:
  virtual ~ErrorReport() = default;
  // Shows `error` with the buttons it allows ("Quit", "Retry" when
  // can_retry, "Default" when can_default) and returns the choice.
  virtual Answer Ask(const Error& error) = 0;
};

// Answers every error with "Quit": the report of a run that has no one to
// ask, such as a benchmark or a fuzz target.
class QuitReport final : public ErrorReport {
 public:
  Answer Ask(const Error&) override { return Answer::kQuit; }
};

// The operating-system code that means "the file is held by another
// program" (a lock conflict on this platform). An open error with this code
// that may be passed over is passed over without a report.
int InUseCode();

enum class Outcome { kDone, kDefaulted };

// Runs `attempt` (a callable returning Status) until it succeeds or the user
// stops retrying. Returns OK with *outcome kDone on success or kDefaulted
// when the user chose "Default"; returns a quit Status on "Quit" (or when
// `attempt` itself returned one). `outcome` may be null.
template <typename Attempt>
Status RunReported(ErrorReport& report, Attempt&& attempt,
                   Outcome* outcome = nullptr) {
  for (;;) {
    Status status = attempt();
    if (status.ok() || status.is_quit()) {
      if (outcome != nullptr) *outcome = Outcome::kDone;
      return status;
    }
    const Error& error = status.error();
    Answer answer;
    if (error.can_default && error.os_code == InUseCode()) {
      answer = Answer::kDefault;
    } else {
      answer = report.Ask(error);
    }
    if (answer == Answer::kRetry && error.can_retry) continue;
    if (answer == Answer::kDefault && error.can_default) {
      if (outcome != nullptr) *outcome = Outcome::kDefaulted;
      return Status();
    }
    if (answer == Answer::kQuit) {
      return Status::Quit(error, ActiveRoutines());
    }
    // An answer the error does not allow: ask again.
  }
}

// Reports an error that has no step to repeat (a data-width error found
// while storing a value). Returns OK when passed over, a quit Status on Quit.
Status Report(ErrorReport& report, Error error, Outcome* outcome = nullptr);

}  // namespace core

#endif  // AFFILNET_CORE_ERROR_REPORT_H_
