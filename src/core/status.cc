/*
 * Copies the state a Status owns instead of sharing it, and builds the failed ones, so that a null
 * state_ alone means OK.
 */
#include "core/status.h"

#include <utility>

namespace core {

Status::Status(const Status& other)
    : state_(other.state_ ? std::make_unique<State>(*other.state_) : nullptr) {}

Status& Status::operator=(const Status& other) {
  if (this != &other) {
    state_ = other.state_ ? std::make_unique<State>(*other.state_) : nullptr;
  }
  return *this;
}

Status Status::Fail(Error error) {
  Status status;
  status.state_ = std::make_unique<State>();
  status.state_->error = std::move(error);
  return status;
}

Status Status::Quit(Error error, std::vector<Frame> routines) {
  Status status = Fail(std::move(error));
  // Fail has allocated state_ by now, so the lines below can dereference it unchecked.
  status.state_->quit = true;
  status.state_->routines = std::move(routines);
  return status;
}

}  // namespace core
