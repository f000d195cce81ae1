// A view of a file system through which nothing can change: every open is
// a shared, read-only open, whatever mode the caller asks for; creating or
// removing a file and LockDirectory fail with EROFS. The report reads a
// run's tables through the table store on top of this view, so that it
// never alters a run's files (not even a header date) and never holds a
// table against the run that wrote it.
//
// Only regular files are opened: a FIFO, device or directory in place of a
// table fails with kNotPlainFile before any open, so that the report never
// waits for ever on a FIFO with the run's lock held.
#ifndef AFFILNET_REPORT_BASE_READ_ONLY_FILE_SYSTEM_H_
#define AFFILNET_REPORT_BASE_READ_ONLY_FILE_SYSTEM_H_

#include <cerrno>
#include <memory>

#include "core/file_system.h"

namespace report {

// What Open returns for a name that is there but not a regular file: the
// code the system gives for opening a special file that serves no one.
inline constexpr int kNotPlainFile = ENXIO;

// REQUIRES: `base` outlives the view.
std::unique_ptr<core::FileSystem> NewReadOnlyFileSystem(core::FileSystem& base);

}  // namespace report

#endif  // AFFILNET_REPORT_BASE_READ_ONLY_FILE_SYSTEM_H_
