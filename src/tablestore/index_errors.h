// The errors of the index files, made where the fault is found. All but the
// data width error name the file; retry and default are allowed for create
// and open only.
#ifndef AFFILNET_TABLESTORE_INDEX_ERRORS_H_
#define AFFILNET_TABLESTORE_INDEX_ERRORS_H_

#include <string>

#include "core/status.h"

namespace tablestore::ntx {

inline constexpr int kCreateErrorCode = 1006;
inline constexpr int kOpenErrorCode = 1003;
inline constexpr int kWriteErrorCode = 1011;
inline constexpr int kCorruptionCode = 1012;
inline constexpr int kDataWidthCode = 1026;

// DBFNTX/1006 "Create error", retry and default allowed.
core::Status CreateError(
    const std::string& file_name, int os_code,
    core::SourceLocation where = core::SourceLocation::Current());
// DBFNTX/1003 "Open error", retry and default allowed.
core::Status OpenError(
    const std::string& file_name, int os_code,
    core::SourceLocation where = core::SourceLocation::Current());
// DBFNTX/1011 "Write error", neither retry nor default.
core::Status WriteError(
    const std::string& file_name, int os_code,
    core::SourceLocation where = core::SourceLocation::Current());
// DBFNTX/1012 "Corruption detected", neither retry nor default. `os_code`
// is set when a read failed in the operating system.
core::Status Corrupt(
    const std::string& file_name, int os_code = 0,
    core::SourceLocation where = core::SourceLocation::Current());
// DBFNTX/1026 "Data width error", without a file name, as the work area
// reports a key expression of length 0: a key shape the header cannot hold,
// or a key of the wrong length handed in.
core::Status KeyWidthError(
    core::SourceLocation where = core::SourceLocation::Current());

}  // namespace tablestore::ntx

#endif  // AFFILNET_TABLESTORE_INDEX_ERRORS_H_
