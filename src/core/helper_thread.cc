#include "core/helper_thread.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

namespace core {

bool StartHelperThread(std::function<void()> work, std::thread* out) {
  // A new thread inherits the signal mask of the one that starts it.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  bool started = true;
  try {
    *out = std::thread(std::move(work));
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return started;
}

}  // namespace core
