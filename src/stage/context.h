// What every step of the import and of the network stage works with: the
// file system of the current directory, the error report, the work areas,
// line output and the byte files. Steps keep nothing in memory between
// them; everything passes through files.
#ifndef AFFILNET_STAGE_CONTEXT_H_
#define AFFILNET_STAGE_CONTEXT_H_

#include "core/byte_files.h"
#include "core/error_report.h"
#include "core/file_system.h"
#include "core/status.h"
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
};

// Clear all: every work area closed (area 1 current again), alternate
// output off and the alternate file closed.
Status ClearAll(Context& ctx);

}  // namespace stage

#endif  // AFFILNET_STAGE_CONTEXT_H_
