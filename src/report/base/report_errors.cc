/*
 * Builds report errors and turns them into text. Every maker goes through Make, and Describe later
 * reads the same fields back: the file name, or the operation when there is no file, then the
 * problem, then the system's text for a nonzero OS code. A maker therefore passes code 0 when its
 * words already say everything.
 */
#include "report/base/report_errors.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/error_catalogue.h"
#include "report/base/read_only_file_system.h"

namespace report::errors {
namespace {

constexpr const char* kSubsystem = "REPORT";

// `where` is handed down from the public makers, whose default argument is evaluated at their
// call, so the error points at the code that raised it and not at this file.
core::Error Make(std::string shown, std::string problem, int os_code,
                 Loc where) {
  core::Error error;
  error.subsystem = kSubsystem;
  error.description = std::move(problem);
  error.file_name = std::move(shown);
  error.os_code = os_code;
  error.where = where;
  return error;
}

}  // namespace

core::Error Table(const std::string& path, std::string problem, Loc where) {
  return Make(path, std::move(problem), 0, where);
}

core::Error FromTableStore(const std::string& path, const core::Error& error,
                           Loc where) {
  if (error.subcode == core::errors::table_code::kTableOpen) {
    // The code is dropped in these two cases, so Describe gives "runs/a/cs.dbf: missing" without
    // repeating the system's text.
    if (error.os_code == ENOENT) return Make(path, "missing", 0, where);
    if (error.os_code == kNotPlainFile) {
      return Make(path, "not a regular file", 0, where);
    }
    return Make(path, "cannot open", error.os_code, where);
  }
  if (error.subcode == core::errors::table_code::kRead) {
    // A failed read without an OS code is taken as a file that ended too early.
    if (error.os_code == 0) {
      return Make(path, "damaged: cut short inside its header", 0, where);
    }
    return Make(path, "cannot read", error.os_code, where);
  }
  if (error.subcode == core::errors::table_code::kCorrupt) {
    return Make(path, "damaged: not a table (bad header or field list)", 0,
                where);
  }
  // Any other subcode keeps the table store's own message, so no detail is lost.
  return Make(path, "damaged: " + error.Message(), error.os_code, where);
}

core::Error Directory(const std::string& dir, std::string problem, int os_code,
                      Loc where) {
  return Make(dir, std::move(problem), os_code, where);
}

core::Error Output(const std::string& path, std::string problem, int os_code,
                   Loc where) {
  return Make(path, std::move(problem), os_code, where);
}

core::Error Thesaurus(const std::string& path, std::size_t line,
                      std::string problem, int os_code, Loc where) {
  std::string shown = path;
  if (line != 0) {
    shown += ':';
    shown += std::to_string(line);
  }
  return Make(std::move(shown), std::move(problem), os_code, where);
}

core::Error Graph(const std::string& operation, std::string problem,
                  Loc where) {
  // The empty file name is what makes Describe fall back to the operation.
  core::Error error = Make("", std::move(problem), 0, where);
  error.operation = operation;
  return error;
}

std::string Describe(const core::Error& error) {
  std::string text =
      !error.file_name.empty() ? error.file_name : error.operation;
  text += ": ";
  text += error.description;
  if (error.os_code != 0) {
    text += " (";
    text += std::strerror(error.os_code);
    text += ')';
  }
  return text;
}

std::string JoinPath(const std::string& dir, const std::string& file) {
  // Adding a slash to an empty directory would turn a relative name into one at the root.
  if (dir.empty()) return file;
  if (dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

}  // namespace report::errors
