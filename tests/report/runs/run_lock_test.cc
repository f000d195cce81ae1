/*
 * Checks RunLock on a scratch directory on the real disk against a second holder that calls flock
 * on the same directory. The default kind must leave room for shared locks and bar exclusive ones,
 * while kExclusive must bar both. Failed calls are checked by their full message, which begins
 * with the directory's path.
 */
#include "report/runs/run_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "report/base/report_errors.h"
#include "report/scratch_dir.h"

namespace report {
namespace {

using std::chrono::milliseconds;

// A lock as another program holds it: its own open file description.
class OtherHolder {
 public:
  explicit OtherHolder(const std::string& dir)
      : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {}
  // Closing the descriptor also drops a lock still held, so a test need not call Unlock at its
  // end.
  ~OtherHolder() { ::close(fd_); }
  // LOCK_NB returns at once when the lock is taken; a blocking call would hang, as the same thread
  // holds the other lock.
  bool TryLock(int kind) { return ::flock(fd_, kind | LOCK_NB) == 0; }
  void Unlock() { ::flock(fd_, LOCK_UN); }

 private:
  int fd_;
};

TEST(RunLock, KeepsARunOutWhileItIsHeldAndLetsReadersIn) {
  ScratchDir dir;
  std::unique_ptr<RunLock> lock;
  std::string warning;
  ASSERT_TRUE(
      RunLock::Acquire(dir.path(), milliseconds(0), &lock, &warning).ok());
  EXPECT_EQ(warning, "");
  OtherHolder run(dir.path());
  EXPECT_FALSE(run.TryLock(LOCK_EX));
  OtherHolder reader(dir.path());
  EXPECT_TRUE(reader.TryLock(LOCK_SH));
  // The shared lock has to go first: it would keep run from LOCK_EX even after lock is reset.
  reader.Unlock();
  lock.reset();
  EXPECT_TRUE(run.TryLock(LOCK_EX));
}

TEST(RunLock, GivesUpWhenARunHoldsTheDirectory) {
  ScratchDir dir;
  OtherHolder run(dir.path());
  ASSERT_TRUE(run.TryLock(LOCK_EX));
  std::unique_ptr<RunLock> lock;
  std::string warning;
  int waits = 0;
  core::Status status = RunLock::Acquire(dir.path(), milliseconds(120), &lock,
                                         &warning, [&] { ++waits; });
  ASSERT_FALSE(status.ok());
  // The callback is expected once for the whole wait, and 120 ms show as 0 s in the message.
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(lock, nullptr);
  EXPECT_EQ(errors::Describe(status.error()),
            dir.path() +
                ": another affilnet run is using this directory (waited 0 s)");
}

TEST(RunLock, TheWritersLockKeepsReadersAndOtherWritersOut) {
  ScratchDir dir;
  std::unique_ptr<RunLock> lock;
  std::string warning;
  ASSERT_TRUE(RunLock::Acquire(dir.path(), milliseconds(0), &lock, &warning, {},
                               RunLock::Kind::kExclusive)
                  .ok());
  EXPECT_TRUE(lock->held());
  OtherHolder reader(dir.path());
  EXPECT_FALSE(reader.TryLock(LOCK_SH));
  std::unique_ptr<RunLock> second;
  core::Status status =
      RunLock::Acquire(dir.path(), milliseconds(0), &second, &warning, {},
                       RunLock::Kind::kExclusive);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(errors::Describe(status.error()),
            dir.path() +
                ": another report or affilnet run is using this directory "
                "(waited 0 s)");
}

TEST(RunLock, NamesADirectoryThatIsNotThere) {
  ScratchDir dir;
  std::unique_ptr<RunLock> lock;
  std::string warning;
  core::Status status =
      RunLock::Acquire(dir / "gone", milliseconds(0), &lock, &warning);
  ASSERT_FALSE(status.ok());
  // operator/ only joins strings, so this yields the path, "/gone" and the message text in one.
  EXPECT_EQ(errors::Describe(status.error()), dir / "gone: no such directory");
}

}  // namespace
}  // namespace report
