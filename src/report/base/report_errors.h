// Every error the report raises, made in one place. A report error names
// what it concerns as the user finds it on disk (a run directory, or a file
// in it given with its directory) and says in a few words what is wrong.
// The program prints it as "affilnet-report: <where>: <problem>" and ends
// with status 1.
#ifndef AFFILNET_REPORT_BASE_REPORT_ERRORS_H_
#define AFFILNET_REPORT_BASE_REPORT_ERRORS_H_

#include <cstddef>
#include <string>

#include "core/error.h"

namespace report::errors {

using Loc = core::SourceLocation;

// A table of a run that is missing, unreadable or damaged. `path` is the
// run directory joined with the file name.
core::Error Table(const std::string& path, std::string problem,
                  Loc where = Loc::Current());
// A table error from the table store, told in the report's words.
core::Error FromTableStore(const std::string& path, const core::Error& error,
                           Loc where = Loc::Current());
// A run directory that does not exist, cannot be opened or is locked.
core::Error Directory(const std::string& dir, std::string problem,
                      int os_code = 0, Loc where = Loc::Current());
// An output that cannot be written; `os_code` is the errno.
core::Error Output(const std::string& path, std::string problem, int os_code,
                   Loc where = Loc::Current());
// A thesaurus file that cannot be read or used; `line` (from 1) is where
// the fault is, 0 when it concerns the whole file. Shown as "<path>:<line>".
core::Error Thesaurus(const std::string& path, std::size_t line,
                      std::string problem, int os_code = 0,
                      Loc where = Loc::Current());
// A failure inside the graph library (out of memory, mostly).
core::Error Graph(const std::string& operation, std::string problem,
                  Loc where = Loc::Current());

// "<where>: <problem>", with the system's text for the OS code after it.
std::string Describe(const core::Error& error);

// `dir` joined with `file`: "runs/a/cs.dbf", "./cs.dbf".
std::string JoinPath(const std::string& dir, const std::string& file);

}  // namespace report::errors

#endif  // AFFILNET_REPORT_BASE_REPORT_ERRORS_H_
