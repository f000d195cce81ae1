/*
 * Keeps one process-wide stack of frames: scoped objects push and cut it, and snapshots copy it in
 * reverse.
 */
#include "core/call_stack.h"

namespace core {
namespace {

std::vector<Frame>& Stack() {
  static std::vector<Frame> stack;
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
