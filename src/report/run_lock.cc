/*
 * Takes a shared lock on a run directory by trying again and again until it succeeds or the wait
 * is over. The RunLock handed out owns the directory's descriptor, and destroying it ends the
 * lock.
 */
#include "report/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "report/report_errors.h"

namespace report {
namespace {

constexpr std::chrono::milliseconds kPoll{50};

}  // namespace

core::Status RunLock::Acquire(const std::string& dir,
                              std::chrono::milliseconds wait,
                              std::unique_ptr<RunLock>* out,
                              std::string* warning,
                              const std::function<void()>& waiting) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, since later calls may overwrite errno.
    const int error = errno;
    if (error == ENOENT) {
      return core::Status::Fail(errors::Directory(dir, "no such directory"));
    }
    if (error == ENOTDIR) {
      return core::Status::Fail(errors::Directory(dir, "not a directory"));
    }
    return core::Status::Fail(errors::Directory(dir, "cannot open", error));
  }
  // From here the descriptor has an owner, so every return below closes it.
  std::unique_ptr<RunLock> lock(new RunLock(fd));
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool told = false;
  for (;;) {
    // Tried without blocking because flock has no time limit of its own. Shared locks can be held
    // together; an exclusive one keeps them out.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) {
      // No locks on this file system: a reader cannot be kept apart from
      // a run here, but it can still read.
      *warning = dir + ": cannot lock the directory (" + std::strerror(error) +
                 "); reading it without the lock";
      // The caller still gets a RunLock, which then holds only the open descriptor.
      break;
    }
    // Called at most once, after the first refused try.
    if (!told && waiting) waiting();
    told = true;
    // Tested after a try, so a wait of 0 still tries once.
    if (std::chrono::steady_clock::now() >= deadline) {
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(wait).count();
      return core::Status::Fail(errors::Directory(
          dir, "another affilnet run is using this directory (waited " +
                   std::to_string(seconds) + " s)"));
    }
    std::this_thread::sleep_for(kPoll);
  }
  *out = std::move(lock);
  return core::Status();
}

RunLock::~RunLock() { ::close(fd_); }

}  // namespace report
