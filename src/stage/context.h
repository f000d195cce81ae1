// What every step of the import and of the network stage works with: the
// file system of the current directory, the error report, the work areas,
// line output, the byte files and the progress measure. Steps keep nothing
// in memory between them; everything passes through files, some of them
// without a name (Context::unnamed).
#ifndef AFFILNET_STAGE_CONTEXT_H_
#define AFFILNET_STAGE_CONTEXT_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/byte_files.h"
#include "core/error_report.h"
#include "core/file_system.h"
#include "core/status.h"
#include "stage/progress.h"
#include "tablestore/workspace.h"
#include "text/line_output.h"

namespace stage {

using core::Status;

struct Context {
  core::FileSystem& fs;
  core::ErrorReport& report;
  tablestore::Workspace& db;
  text::LineOutput& out;
  core::ByteFiles& files;
  // Where the step at work stands, for the progress row; passes nothing on
  // unless the program gives it a listener.
  Progress progress{};
  // Files without a name that a step hands on to later steps of the
  // stage, each under a key its maker and its readers agree on; what one
  // holds is theirs to know. A step run ahead gets handles of its own on
  // them (run_ahead.h). Each is gone from the disk once dropped.
  struct UnnamedFile {
    std::unique_ptr<core::File> file;
    std::uint64_t size = 0;  // bytes
    // How many items of its maker's kind it holds, for a reader to check
    // it against what it was made from.
    std::int64_t items = 0;
  };
  std::map<std::string, UnnamedFile, std::less<>> unnamed{};
  // Makes a file system over the same directory for a step run ahead of
  // its turn (run_ahead.h); empty: every step runs in turn.
  std::function<std::unique_ptr<core::FileSystem>()> ahead_file_system{};
};

// Counts one row of a walk over the table of the current work area for
// the progress row (progress.h): the row at hand is the next to be done.
// `input` names the walk. Cheap enough for every row.
inline void AdvanceRow(Context& ctx, std::string_view input) {
  if (ctx.progress.Due()) {
    ctx.progress.Report(input, ctx.db.RecNo() - 1, ctx.db.RecCount());
  }
}

// Clear all: every work area closed (area 1 current again), alternate
// output off and the alternate file closed.
Status ClearAll(Context& ctx);

}  // namespace stage

#endif  // AFFILNET_STAGE_CONTEXT_H_
