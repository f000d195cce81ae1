// The shared lock a reader holds on a run directory. An affilnet run holds
// an exclusive lock (flock) on its directory for its whole life; the report
// takes a shared one on the same directory while it reads the tables, so
// that it never reads tables a run is rewriting, and a run started
// meanwhile finds the directory in use instead of truncating the tables
// under the reader. Several readers may hold the lock at once.
//
// The report holds the same lock exclusively on its output directory for
// its whole life (output_file.h), so that two reports into one directory
// never mix their files and no run starts there while a report writes.
//
// A directory that can be searched but not read (mode 711) cannot be
// opened for the lock; it is read without it, as where the file system
// has no locks.
#ifndef AFFILNET_REPORT_RUNS_RUN_LOCK_H_
#define AFFILNET_REPORT_RUNS_RUN_LOCK_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/status.h"

namespace report {

class RunLock {
 public:
  enum class Kind {
    kShared,     // a reader of a run
    kExclusive,  // the writer of an output directory
  };
  // The time a reader waits for a run to end before it gives up.
  static constexpr std::chrono::milliseconds kWait{5000};

  // Opens `dir` and takes the shared lock, trying again every 50 ms for up
  // to `wait` while a run holds it. Fails with a Directory error when `dir`
  // does not exist, is not a directory or cannot be opened, and when the
  // lock is still held after `wait` ("another affilnet run is using this
  // directory"). Where the file system offers no locks at all (some
  // network file systems), succeeds without the lock and sets *warning.
  // `waiting` (may be empty) is called once when the first try finds the
  // lock held. With kExclusive the lock held by another is "another report
  // or affilnet run is using this directory".
  static core::Status Acquire(const std::string& dir,
                              std::chrono::milliseconds wait,
                              std::unique_ptr<RunLock>* out,
                              std::string* warning,
                              const std::function<void()>& waiting = {},
                              Kind kind = Kind::kShared);
  ~RunLock();  // releases the lock
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // False when the directory is read or written without the lock.
  bool held() const { return fd_ >= 0; }

 private:
  explicit RunLock(int fd) : fd_(fd) {}
  int fd_;  // -1: no lock could be taken
};

}  // namespace report

#endif  // AFFILNET_REPORT_RUNS_RUN_LOCK_H_
