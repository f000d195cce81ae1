// A mutex and its lock that Clang's thread-safety analysis can follow
// (thread_annotations.h): std::mutex itself carries no annotations. They
// cost what std::mutex and std::unique_lock cost; a condition variable
// waits on MutexLock::native().
#ifndef AFFILNET_CORE_MUTEX_H_
#define AFFILNET_CORE_MUTEX_H_

#include <mutex>

#include "core/thread_annotations.h"

namespace core {

class CAPABILITY("mutex") Mutex {
 public:
  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }
  std::mutex& native() { return mutex_; }

 private:
  std::mutex mutex_;
};

// Holds `mutex` from construction to destruction, unless let go between
// with Unlock and taken again with Lock.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.native()) {}
  ~MutexLock() RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() RELEASE() { lock_.unlock(); }
  void Lock() ACQUIRE() { lock_.lock(); }
  // For std::condition_variable::wait, which lets go of the mutex while it
  // waits and holds it again when it returns.
  std::unique_lock<std::mutex>& native() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace core

#endif  // AFFILNET_CORE_MUTEX_H_
