/*
 * Builds the error values of the table store from fixed descriptions plus the file, name or system
 * code of the single case. Each factory goes through OnFile or OnName to Make, except
 * DirectoryInUse, which calls Make itself. The source location is a default argument, evaluated
 * where a factory is called, and has to be passed down each step so that it does not point into
 * this code.
 */
#include "tablestore/table_errors.h"

#include "text/text.h"

namespace tablestore::errors {
namespace {

// Initialised by position below: the first flag is Retry and the second Default, and swapping them
// would still compile.
struct Kind {
  const char* subsystem;
  int subcode;
  const char* description;
  bool can_retry;
  bool can_default;
};

core::Error Make(const Kind& kind, const std::string& file,
                 const std::string& operation, int os_code, Loc where) {
  core::Error e;
  e.subsystem = kind.subsystem;
  e.subcode = kind.subcode;
  e.description = kind.description;
  e.file_name = file;
  e.operation = operation;
  e.os_code = os_code;
  e.can_retry = kind.can_retry;
  e.can_default = kind.can_default;
  e.where = where;
  return e;
}

// For failures tied to a file; the operation stays empty.
core::Error OnFile(const Kind& kind, const std::string& file, int os_code,
                   Loc where) {
  return Make(kind, file, "", os_code, where);
}

// For failures without a file or a system code. The name, be it a field, an alias or an operation,
// travels in the operation member.
core::Error OnName(const Kind& kind, const std::string& name, Loc where) {
  return Make(kind, "", name, 0, where);
}

}  // namespace

core::Error TableOpen(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1001, "Open error", true, true}, file, os_code,
                where);
}
core::Error MemoOpen(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1002, "Open error", true, true}, file, os_code,
                where);
}
core::Error TableCreate(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1004, "Create error", true, true}, file, os_code,
                where);
}
// Offers Retry but not Default, unlike the failed creation of a table.
core::Error MemoCreate(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1005, "Create error", true, false}, file, os_code,
                where);
}
core::Error Read(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1010, "Read error", true, true}, file, os_code,
                where);
}
// Offers neither Retry nor Default, and the same holds for SdfWrite.
core::Error Write(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1011, "Write error", false, false}, file, os_code,
                where);
}
// The system code is 0, since the read worked and the content is what is wrong.
core::Error Corrupt(const std::string& file, bool can_retry, Loc where) {
  return OnFile({"DBFNTX", 1012, "Corruption detected", can_retry, true}, file,
                0, where);
}
// Names are upper-cased, so the message reads the same however the caller spelt the field.
core::Error DataType(const std::string& field, Loc where) {
  return OnName({"DBFNTX", 1020, "Data type error", false, true},
                text::Upper(field), where);
}
core::Error DataWidth(const std::string& field, Loc where) {
  return OnName({"DBFNTX", 1021, "Data width error", false, true},
                text::Upper(field), where);
}
core::Error ExclusiveRequired(Loc where) {
  return OnName({"DBFNTX", 1023, "Exclusive required", false, false}, "",
                where);
}
core::Error KeyWidth(Loc where) {
  return OnName({"DBFNTX", 1026, "Data width error", false, false}, "", where);
}
// Shares subcode 1026 with KeyWidth; only the description tells them apart.
core::Error KeyType(Loc where) {
  return OnName({"DBFNTX", 1026, "Data type error", false, false}, "", where);
}
core::Error NotIndexed(Loc where) {
  return OnName({"DBFNTX", 1201, "Workarea not indexed", false, true}, "",
                where);
}

// Subcode 1010 also stands for a DBFNTX read error, so code that tests for an error has to compare
// the subsystem too.
core::Error IllegalAlias(const std::string& alias, Loc where) {
  return OnName({"DBCMD", 1010, "Illegal characters in alias", false, true},
                alias, where);
}
core::Error AliasInUse(const std::string& alias, Loc where) {
  return OnName({"DBCMD", 1011, "Alias already in use", false, true}, alias,
                where);
}
// The operation is passed on as given, without upper-casing.
core::Error Argument(const std::string& operation, Loc where) {
  return OnName({"DBCMD", 1014, "Argument error", false, false}, operation,
                where);
}
core::Error NotInUse(const std::string& operation, Loc where) {
  return OnName({"DBCMD", 2001, "Workarea not in use", false, false}, operation,
                where);
}

core::Error NoVariable(const std::string& name, Loc where) {
  return OnName({"BASE", 1003, "Variable does not exist", true, false},
                text::Upper(name), where);
}

// Calls Make directly because it carries a system code but no file, which neither helper provides
// for.
core::Error DirectoryInUse(Loc where) {
  constexpr int kSharingViolation = 32;
  return Make({"BASE", 1032, "Directory in use by another run", true, false},
              "", "", kSharingViolation, where);
}

// The SDF factories reuse DBFNTX subcodes for the matching situations, here 1001 for a failed
// open.
core::Error SdfOpen(const std::string& file, int os_code, Loc where) {
  return OnFile({"SDF", 1001, "Open error", true, true}, file, os_code, where);
}
core::Error SdfCreate(const std::string& file, int os_code, Loc where) {
  return OnFile({"SDF", 1004, "Create error", true, true}, file, os_code,
                where);
}
core::Error SdfWrite(const std::string& file, int os_code, Loc where) {
  return OnFile({"SDF", 1011, "Write error", false, false}, file, os_code,
                where);
}
core::Error SdfDataWidth(const std::string& field, Loc where) {
  return OnName({"SDF", 1021, "Data width error", false, true},
                text::Upper(field), where);
}

}  // namespace tablestore::errors
