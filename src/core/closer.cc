#include "core/closer.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/helper_thread.h"

namespace core {

Closer::~Closer() {
  if (!thread_.joinable()) return;
  {
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  thread_.join();
}

void Closer::CloseSoon(int fd, FileKey key, bool give_back) {
  if (!thread_.joinable() && !StartHelperThread([this] { Run(); }, &thread_)) {
    Close(fd, give_back);
    return;
  }
  {
    MutexLock lock(mutex_);
    jobs_.push_back(Job{fd, key, give_back});
    ++pending_[key];
  }
  work_.notify_one();
}

bool Closer::AwaitCloses() {
  MutexLock lock(mutex_);
  if (pending_.empty()) return false;
  done_.wait(lock.native(),
             [this]() REQUIRES(mutex_) { return pending_.empty(); });
  return true;
}

void Closer::AwaitFile(FileKey key) {
  MutexLock lock(mutex_);
  done_.wait(lock.native(),
             [&]() REQUIRES(mutex_) { return !pending_.contains(key); });
}

// Cutting a file at its own length frees what it reserved past its end
// and changes nothing it holds; should either call fail, the blocks stay
// with the file until it is next cut or removed.
void Closer::Close(int fd, bool give_back) {
  struct stat st;
  if (give_back && ::fstat(fd, &st) == 0) (void)::ftruncate(fd, st.st_size);
  ::close(fd);
}

void Closer::Run() {
  MutexLock lock(mutex_);
  for (;;) {
    work_.wait(lock.native(), [this]() REQUIRES(mutex_) {
      return stopping_ || !jobs_.empty();
    });
    if (jobs_.empty()) return;  // stopping, and nothing left
    const Job job = jobs_.front();
    jobs_.pop_front();
    lock.Unlock();
    Close(job.fd, job.give_back);
    lock.Lock();
    if (--pending_[job.key] == 0) pending_.erase(job.key);
    done_.notify_all();
  }
}

}  // namespace core
