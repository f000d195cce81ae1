#include "core/call_stack.h"

namespace core {
namespace {

// Each thread its own: a step run ahead on a thread of its own
// (stage/run_ahead.h) is in no routine of the run's.
std::vector<Frame>& Stack() {
  thread_local std::vector<Frame> stack;
  return stack;
}

}  // namespace

std::vector<Frame> ActiveRoutines() {
  return std::vector<Frame>(Stack().rbegin(), Stack().rend());
}

ScopedRoutine::ScopedRoutine(const char* routine) : depth_(Stack().size()) {
  Stack().push_back(Frame{routine, 0});
}

// Drops this frame and whatever was pushed above it.
ScopedRoutine::~ScopedRoutine() { Stack().resize(depth_); }

void ScopedRoutine::Step(int line) { Stack()[depth_].line = line; }

}  // namespace core
