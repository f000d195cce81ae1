/*
 * Takes an flock on a directory, polling until it is free or the wait is over. Acquire has three
 * outcomes: a RunLock that owns the open descriptor, a RunLock holding -1 together with a warning,
 * or a failure that leaves *out untouched. The destructor closes the descriptor, and with it the
 * lock goes, so the caller must keep the object for as long as it uses the directory.
 */
#include "report/runs/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "report/base/report_errors.h"

namespace report {
namespace {

constexpr std::chrono::milliseconds kPoll{50};

std::string Unlocked(const std::string& dir, int error, RunLock::Kind kind) {
  return dir + ": cannot lock the directory (" + std::strerror(error) + "); " +
         (kind == RunLock::Kind::kShared ? "reading it" : "writing into it") +
         " without the lock";
}

}  // namespace

core::Status RunLock::Acquire(const std::string& dir,
                              std::chrono::milliseconds wait,
                              std::unique_ptr<RunLock>* out,
                              std::string* warning,
                              const std::function<void()>& waiting, Kind kind) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // errno is saved at once because the access call below may overwrite it.
    const int error = errno;
    if (error == ENOENT) {
      return core::Status::Fail(errors::Directory(dir, "no such directory"));
    }
    if (error == ENOTDIR) {
      return core::Status::Fail(errors::Directory(dir, "not a directory"));
    }
    // Searchable but not readable: its files can be opened by name, but
    // the directory itself cannot be, and so cannot be locked.
    if (error != EACCES || ::access(dir.c_str(), X_OK) != 0) {
      return core::Status::Fail(errors::Directory(dir, "cannot open", error));
    }
    *warning = Unlocked(dir, error, kind);
    out->reset(new RunLock(-1));
    return core::Status();
  }
  const int operation = kind == Kind::kShared ? LOCK_SH : LOCK_EX;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool told = false;
  for (;;) {
    // LOCK_NB makes flock return at once when another holds the lock; a blocking call could not
    // keep to the deadline.
    if (::flock(fd, operation | LOCK_NB) == 0) {
      out->reset(new RunLock(fd));
      return core::Status();
    }
    const int error = errno;
    // A signal cut the call short, which says nothing about the lock, so it is tried again without
    // a sleep or a notice.
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) {
      // No locks on this file system: a reader cannot be kept apart from
      // a run here, but it can still read.
      *warning = Unlocked(dir, error, kind);
      ::close(fd);
      out->reset(new RunLock(-1));
      return core::Status();
    }
    if (!told && waiting) waiting();
    told = true;
    // The deadline is checked after a try, so a wait of 0 still makes one attempt. A sleep may
    // also run past the deadline, and one last try follows it.
    if (std::chrono::steady_clock::now() >= deadline) {
      // The cast drops fractions: a wait of 5000 ms is reported as 5 s, one of 1500 ms as 1 s.
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(wait).count();
      const char* holder = kind == Kind::kShared
                               ? "another affilnet run"
                               : "another report or affilnet run";
      ::close(fd);
      return core::Status::Fail(errors::Directory(
          dir, std::string(holder) + " is using this directory (waited " +
                   std::to_string(seconds) + " s)"));
    }
    std::this_thread::sleep_for(kPoll);
  }
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace report
