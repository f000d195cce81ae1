/*
 * Supplies the lock-conflict code and a report whose step always fails, so Retry asks again.
 */
#include "core/error_report.h"

#include <cerrno>

namespace core {

int InUseCode() { return EWOULDBLOCK; }

Status Report(ErrorReport& report, Error error, Outcome* outcome) {
  return RunReported(
      report, [&]() { return Status::Fail(error); }, outcome);
}

}  // namespace core
