/*
 * Turns each failure situation into a filled-in Error value; no state is kept and nothing is shown
 * here. Each public factory writes its constants as a temporary Kind and passes it to OnFile or
 * OnName, which both end in Make, where the Error is assembled. The two flags steer RunReported:
 * an answer whose flag is false makes it ask again, and can_default also decides whether a file in
 * use by another program is passed over without asking.
 */
#include "core/error_catalogue.h"

namespace core::errors {
namespace {

// The constant part of an error. The factories fill it by position, so the order of the fields
// matters: swapping can_retry and can_default would still compile and would exchange the two
// buttons.
struct Kind {
  const char* subsystem;
  // Does not identify a factory by itself: 1010 is a read error under DBFNTX but a bad alias under
  // DBCMD, and 1012, 1021 and 1026 each serve two DBFNTX factories.
  int subcode;
  const char* description;
  bool can_retry;
  bool can_default;
};

// None of the helpers gives `where` a default: a call that left it out fails to compile instead of
// recording a place in here rather than the factory's caller.
Error Make(const Kind& kind, const std::string& file,
           const std::string& operation, int os_code, Loc where) {
  Error e;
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

Error OnFile(const Kind& kind, const std::string& file, int os_code,
             Loc where) {
  return Make(kind, file, "", os_code, where);
}

// The name goes into `operation`, not `file_name`, and the code is 0 because these factories take
// none from their callers.
Error OnName(const Kind& kind, const std::string& name, Loc where) {
  return Make(kind, "", name, 0, where);
}

}  // namespace

Error TableOpen(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1001, "Open error", true, true}, file, os_code,
                where);
}
Error MemoOpen(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1002, "Open error", true, true}, file, os_code,
                where);
}
Error IndexOpen(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1003, "Open error", true, true}, file, os_code,
                where);
}
Error TableCreate(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1004, "Create error", true, true}, file, os_code,
                where);
}
Error MemoCreate(const std::string& file, int os_code, Loc where) {
  // With can_default false, a memo file held by another program is put to the user, where
  // TableCreate with the same code is passed over silently.
  return OnFile({"DBFNTX", 1005, "Create error", true, false}, file, os_code,
                where);
}
Error IndexCreate(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1006, "Create error", true, true}, file, os_code,
                where);
}
Error Read(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1010, "Read error", true, true}, file, os_code,
                where);
}
Error Write(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1011, "Write error", false, false}, file, os_code,
                where);
}
Error Corrupt(const std::string& file, bool can_retry, Loc where) {
  return OnFile({"DBFNTX", 1012, "Corruption detected", can_retry, true}, file,
                0, where);
}
Error CorruptIndex(const std::string& file, int os_code, Loc where) {
  return OnFile({"DBFNTX", 1012, "Corruption detected", false, false}, file,
                os_code, where);
}
Error DataType(const std::string& field, Loc where) {
  return OnName({"DBFNTX", 1020, "Data type error", false, true}, field, where);
}
Error DataWidth(const std::string& field, Loc where) {
  return OnName({"DBFNTX", 1021, "Data width error", false, true}, field,
                where);
}
Error DataWidthQuitOnly(const std::string& field, Loc where) {
  return OnName({"DBFNTX", 1021, "Data width error", false, false}, field,
                where);
}
Error KeyWidth(Loc where) {
  return OnName({"DBFNTX", 1026, "Data width error", false, false}, "", where);
}
Error KeyType(Loc where) {
  return OnName({"DBFNTX", 1026, "Data type error", false, false}, "", where);
}
Error NotIndexed(Loc where) {
  return OnName({"DBFNTX", 1201, "Workarea not indexed", false, true}, "",
                where);
}

Error IllegalAlias(const std::string& alias, Loc where) {
  return OnName({"DBCMD", 1010, "Illegal characters in alias", false, true},
                alias, where);
}
Error AliasInUse(const std::string& alias, Loc where) {
  return OnName({"DBCMD", 1011, "Alias already in use", false, true}, alias,
                where);
}
Error Argument(const std::string& operation, Loc where) {
  return OnName({"DBCMD", 1014, "Argument error", false, false}, operation,
                where);
}
Error NotInUse(const std::string& operation, Loc where) {
  return OnName({"DBCMD", 2001, "Workarea not in use", false, false}, operation,
                where);
}

// A Default answer is not accepted here: RunReported asks again until the answer is Retry or Quit.
Error NoVariable(const std::string& name, Loc where) {
  return OnName({"BASE", 1003, "Variable does not exist", true, false}, name,
                where);
}
Error ByteFileRead(const std::string& file, int os_code, Loc where) {
  return OnFile({"BASE", 1010, "Read error", false, false}, file, os_code,
                where);
}
Error ByteFileWrite(const std::string& file, int os_code, Loc where) {
  return OnFile({"BASE", 1011, "Write error", false, false}, file, os_code,
                where);
}
Error DirectoryInUse(Loc where) {
  constexpr int kSharingViolation = 32;
  // RunReported's silent pass needs can_default, so this conflict is put to the user whether or
  // not 32 equals InUseCode(). The file name is left empty; the description alone says what is
  // held.
  return OnFile({"BASE", 1032, "Directory in use by another run", true, false},
                "", kSharingViolation, where);
}

Error SdfOpen(const std::string& file, int os_code, Loc where) {
  return OnFile({"SDF", 1001, "Open error", true, true}, file, os_code, where);
}
Error SdfCreate(const std::string& file, int os_code, Loc where) {
  return OnFile({"SDF", 1004, "Create error", true, true}, file, os_code,
                where);
}
Error SdfWrite(const std::string& file, int os_code, Loc where) {
  return OnFile({"SDF", 1011, "Write error", false, false}, file, os_code,
                where);
}
Error SdfDataWidth(const std::string& field, Loc where) {
  return OnName({"SDF", 1021, "Data width error", false, true}, field, where);
}

Error AlternateCreate(const std::string& file, int os_code, Loc where) {
  return OnFile({"TERM", 2013, "Create error", true, true}, file, os_code,
                where);
}
// Has the same text as AlternateCreate; only the subcode, 2014 against 2013, and the file name
// tell which output failed.
Error PrinterCreate(const std::string& file, int os_code, Loc where) {
  return OnFile({"TERM", 2014, "Create error", true, true}, file, os_code,
                where);
}
Error TermWrite(const std::string& file, int os_code, Loc where) {
  return OnFile({"TERM", 1011, "Write error", false, false}, file, os_code,
                where);
}

}  // namespace core::errors
