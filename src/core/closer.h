// Closes descriptors on a helper thread, in turn. The last close of a file
// without a name (an anonymous file, or one removed while this held it)
// frees its blocks, and so does giving back what a file reserved past its
// end; for a large file either means waiting for the disk, which the
// program need not do with it. Until a file's descriptor is closed, the
// file stays as its close leaves it to anyone who opens it meanwhile
// (AwaitFile), and its lock stays held against other programs.
//
// Threads: the program's thread hands descriptors over and waits; the
// closer's thread closes them. Everything they share is guarded by mutex_.
#ifndef AFFILNET_CORE_CLOSER_H_
#define AFFILNET_CORE_CLOSER_H_

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <thread>
#include <utility>

#include "core/mutex.h"
#include "core/thread_annotations.h"

namespace core {

// A file by device and inode.
using FileKey = std::pair<dev_t, ino_t>;

class Closer {
 public:
  Closer() = default;
  // Waits for the descriptors handed over.
  ~Closer();
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;

  // Closes `fd`, of the file `key`, on the helper, first cutting the file
  // at its own length when `give_back`; or does so here when no thread can
  // be had.
  void CloseSoon(int fd, FileKey key, bool give_back) EXCLUDES(mutex_);
  // Waits until every descriptor handed over is closed, so that the room
  // their files held is free; false when there were none.
  bool AwaitCloses() EXCLUDES(mutex_);
  // Waits until the descriptors of the file `key` handed over are closed.
  void AwaitFile(FileKey key) EXCLUDES(mutex_);

 private:
  struct Job {
    int fd;
    FileKey key;
    bool give_back;
  };

  static void Close(int fd, bool give_back);
  void Run() EXCLUDES(mutex_);  // the closer's thread

  Mutex mutex_;
  std::condition_variable work_;  // a job handed over, or stopping
  std::condition_variable done_;  // a descriptor closed
  std::deque<Job> jobs_ GUARDED_BY(mutex_);
  // Jobs handed over and not done, by file.
  std::map<FileKey, int> pending_ GUARDED_BY(mutex_);
  bool stopping_ GUARDED_BY(mutex_) = false;
  // Started by the program's thread at the first CloseSoon, joined when
  // the closer goes; only that thread touches it.
  std::thread thread_;
};

}  // namespace core

#endif  // AFFILNET_CORE_CLOSER_H_
