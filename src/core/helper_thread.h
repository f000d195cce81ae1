// Helper threads: the program's own thread does the work and takes the
// signals; a helper takes a piece of work off it (reading ahead, sorting)
// and blocks every signal, so that the handlers run where they expect.
#ifndef AFFILNET_CORE_HELPER_THREAD_H_
#define AFFILNET_CORE_HELPER_THREAD_H_

#include <functional>
#include <thread>

namespace core {

// Starts `work` on a new thread with every signal blocked. False when no
// thread could be started; then `work` has not run, and the caller does it
// another way.
[[nodiscard]] bool StartHelperThread(std::function<void()> work,
                                     std::thread* out);

}  // namespace core

#endif  // AFFILNET_CORE_HELPER_THREAD_H_
