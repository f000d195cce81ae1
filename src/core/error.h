// The one error value of the system. Every failure that the user has to
// answer (a table that cannot be opened, a full disk, a number too wide for
// its field) is described by an Error and handed to the error report
// (error_report.h), which shows it and returns the user's choice.
#ifndef AFFILNET_CORE_ERROR_H_
#define AFFILNET_CORE_ERROR_H_

#include <string>

namespace core {

// Where an error was made: file and line of the call that created it. A
// small stand-in for std::source_location, which not every compiler here
// offers with the installed C++ library.
struct SourceLocation {
  const char* file = "";
  int line = 0;
  static SourceLocation Current(const char* file = __builtin_FILE(),
                                int line = __builtin_LINE()) {
    return SourceLocation{file, line};
  }
};

struct Error {
  std::string subsystem;    // "DBFNTX", "SDF", "DBCMD", "BASE", "TERM"
  int subcode = 0;          // shown in decimal after the subsystem
  std::string description;  // "Open error", "Data width error", ...
  std::string file_name;    // shown after the description when not empty
  std::string operation;    // shown instead when there is no file name
  int os_code = 0;          // errno of the failed file operation; 0 = none
  bool can_retry = false;
  bool can_default = false;
  bool warning = false;  // "Warning " instead of "Error "
  // Where the error was made; for tests and debugging, never shown to users.
  SourceLocation where = SourceLocation::Current();

  // "Error DBFNTX/1001  Open error: cs.dbf" (file name, else operation name).
  std::string Message() const;
  // "(DOS Error 2)", or the empty text when there is no operating-system code.
  std::string OsText() const;
};

}  // namespace core

#endif  // AFFILNET_CORE_ERROR_H_
