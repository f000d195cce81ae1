// What every step of the import and of the network stage works with: the
// file system of the current directory, the error report, the work areas,
// line output and the byte files. Steps keep nothing in memory between
// them; everything passes through files.
#ifndef AFFILNET_IMPORT_CONTEXT_H_
#define AFFILNET_IMPORT_CONTEXT_H_

#include "core/byte_files.h"
#include "core/error_report.h"
#include "core/file_system.h"
#include "tablestore/workspace.h"
#include "text/line_output.h"

namespace import {

struct Context {
  core::FileSystem& fs;
  core::ErrorReport& report;
  tablestore::Workspace& db;
  text::LineOutput& out;
  core::ByteFiles& files;
};

}  // namespace import

#endif  // AFFILNET_IMPORT_CONTEXT_H_
