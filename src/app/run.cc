#include "app/run.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/console.h"
#include "app/error_box.h"
#include "app/progress_row.h"
#include "app/quit_report.h"
#include "app/routines.h"
#include "app/screen.h"
#include "app/terminal.h"
#include "core/byte_files.h"
#include "core/file_system.h"
#include "stage/context.h"
#include "tablestore/workspace.h"
#include "text/line_output.h"

namespace app {
namespace {

// Bytes in hand behind each file's writes for a step run ahead of its turn.
constexpr std::size_t kAheadWriteBehind = 2 << 20;

}  // namespace

int Run() {
  // Output to a closed pipe must not end the run: the files still matter.
  ::signal(SIGPIPE, SIG_IGN);
  // Nor may a file-size limit: the write past it fails with EFBIG instead,
  // which ends in the write-error report with every table closed, as a
  // full disk does.
  ::signal(SIGXFSZ, SIG_IGN);

  Screen screen;
  std::unique_ptr<Terminal> terminal =
      ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)
          ? NewTtyTerminal(screen)
          : NewPlainTerminal(screen);
  screen.set_listener(terminal.get());
  Console console(screen, *terminal);
  ErrorBox box(console, terminal.get());
  // On a terminal only: the plain form has no rows to show it on.
  ProgressRow progress_row(*terminal);

  // The file system keeps the directory lock that MAIN takes until the
  // report is written, after every file has been closed.
  std::unique_ptr<core::FileSystem> fs = core::NewPosixFileSystem();
  core::Status status;
  {
    tablestore::Workspace db(*fs, box);
    text::LineOutput out(*fs, box, &console);
    core::ByteFiles files(*fs, box);
    stage::Context ctx{*fs, box, db, out, files};
    // A step run ahead holds less in hand behind its writes, so that the
    // run's peak stays near what it was without.
    // It shares the run's files kept in memory, both ways.
    ctx.ahead_file_system = [&fs] {
      return core::NewPosixFileSystemBeside(
          *fs, "", core::PosixOptions{.write_behind = kAheadWriteBehind});
    };
    if (!terminal->plain()) ctx.progress.set_listener(&progress_row);
    status = Main(console, ctx);
    // Any alternate or printer file still open is closed now, so that a
    // write that fails at the very end is still reported.
    if (status.ok()) status = out.CloseAll();
    if (!status.ok()) {
      // Every table and text file is closed complete before the report.
      box.QuitWithoutAsking();
      db.CloseAllAfterQuit();
      (void)out.CloseAll();
    }
  }
  terminal->Restore();
  screen.set_listener(nullptr);
  if (status.ok()) return 0;
  std::string report = QuitReportText(status);
  ::fputs(report.c_str(), stderr);
  ::fflush(stderr);
  return 1;
}

}  // namespace app
