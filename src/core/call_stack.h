// The routines of the run that are active at a moment, innermost last, each
// with the number of the step it is on. The error report prints them as its
// "Called from" lines when the user quits.
#ifndef AFFILNET_CORE_CALL_STACK_H_
#define AFFILNET_CORE_CALL_STACK_H_

#include <string>
#include <vector>

namespace core {

struct Frame {
  const char* routine;  // "MAIN", "ISI", "GENERATE", "CSAU", "SC09"
  int line;             // the routine's own step number
};

// Snapshot of the active routines, innermost first.
std::vector<Frame> ActiveRoutines();

// Enters a routine for the lifetime of the object, on the calling thread:
// each thread has routines of its own.
class ScopedRoutine {
 public:
  explicit ScopedRoutine(const char* routine);
  ~ScopedRoutine();
  ScopedRoutine(const ScopedRoutine&) = delete;
  ScopedRoutine& operator=(const ScopedRoutine&) = delete;

  // Records the step the routine is on.
  void Step(int line);

 private:
  std::size_t depth_;
};

}  // namespace core

#endif  // AFFILNET_CORE_CALL_STACK_H_
