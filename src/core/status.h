// Result of every operation that can fail. OK costs one null pointer. A
// failed Status carries the Error that a lower layer found and has not yet
// shown; a quit Status says that the user answered an error report with
// "Quit": it travels back to the entry routine, which closes every table,
// writes the report to standard error and ends the run with status 1.
#ifndef AFFILNET_CORE_STATUS_H_
#define AFFILNET_CORE_STATUS_H_

#include <memory>
#include <vector>

#include "core/call_stack.h"
#include "core/error.h"

namespace core {

class [[nodiscard]] Status {
 public:
  Status() = default;  // OK
  Status(const Status& other);
  Status& operator=(const Status& other);
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;

  static Status Fail(Error error);
  // The user chose "Quit" on `error`; `routines` are those active then.
  static Status Quit(Error error, std::vector<Frame> routines);

  bool ok() const { return state_ == nullptr; }
  bool is_quit() const { return state_ != nullptr && state_->quit; }
  // REQUIRES: !ok()
  const Error& error() const { return state_->error; }
  // REQUIRES: is_quit(). Innermost first.
  const std::vector<Frame>& routines() const { return state_->routines; }

 private:
  struct State {
    Error error;
    bool quit = false;
    std::vector<Frame> routines;
  };
  std::unique_ptr<State> state_;
};

}  // namespace core

// Returns from the calling function when `expr` yields a Status that is not
// OK. The one control-flow macro of the project.
#define RETURN_IF_ERROR(expr)                      \
  do {                                             \
    ::core::Status status_macro_ = (expr);         \
    if (!status_macro_.ok()) return status_macro_; \
  } while (false)

#endif  // AFFILNET_CORE_STATUS_H_
