/*
 * Builds the failed Status for each kind of index fault: the public functions choose the code, the
 * text and whether retry and default are open, and one helper fills in the Error.
 */
#include "tablestore/index_errors.h"

namespace tablestore::ntx {
namespace {

// One flag sets both can_retry and can_default, so the two cannot differ here. `where` has no
// default, because a Current() taken in this helper would not name the place that found the fault.
core::Status Make(int subcode, const char* description,
                  const std::string& file_name, int os_code, bool may_answer,
                  core::SourceLocation where) {
  core::Error error;
  error.subsystem = "DBFNTX";
  error.subcode = subcode;
  error.description = description;
  error.file_name = file_name;
  error.os_code = os_code;
  error.can_retry = may_answer;
  error.can_default = may_answer;
  error.where = where;
  return core::Status::Fail(std::move(error));
}

}  // namespace

core::Status CreateError(const std::string& file_name, int os_code,
                         core::SourceLocation where) {
  return Make(kCreateErrorCode, "Create error", file_name, os_code, true,
              where);
}

core::Status OpenError(const std::string& file_name, int os_code,
                       core::SourceLocation where) {
  return Make(kOpenErrorCode, "Open error", file_name, os_code, true, where);
}

core::Status WriteError(const std::string& file_name, int os_code,
                        core::SourceLocation where) {
  return Make(kWriteErrorCode, "Write error", file_name, os_code, false, where);
}

core::Status Corrupt(const std::string& file_name, int os_code,
                     core::SourceLocation where) {
  return Make(kCorruptionCode, "Corruption detected", file_name, os_code, false,
              where);
}

core::Status KeyWidthError(core::SourceLocation where) {
  // No system call is involved, hence the os_code of 0.
  return Make(kDataWidthCode, "Data width error", "", 0, false, where);
}

}  // namespace tablestore::ntx
