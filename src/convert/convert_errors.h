// Every error the converter raises, made in one place. The program prints
// one as "affilnet-convert: <where>: <problem>" and exits with the status
// that ExitStatus gives: 2 for a file in no known format (as for bad
// usage), 1 for everything else.
#ifndef AFFILNET_CONVERT_CONVERT_ERRORS_H_
#define AFFILNET_CONVERT_CONVERT_ERRORS_H_

#include <cstdint>
#include <string>

#include "core/error.h"

namespace convert::errors {

using Loc = core::SourceLocation;

// A file in no format the converter reads; `looks_like` says what it seems
// to be: "a UTF-16 text", "a spreadsheet", "a BibTeX file", "HTML".
core::Error UnknownFormat(const std::string& path, std::string looks_like,
                          Loc where = Loc::Current());
// A damaged input: `position` is "line 12" or "byte 4096".
core::Error Damaged(const std::string& path, std::string position,
                    std::string problem, Loc where = Loc::Current());
// An input that cannot be opened or read; `os_code` is the errno.
core::Error Input(const std::string& path, std::string problem, int os_code,
                  Loc where = Loc::Current());
// An output that cannot be written, or that exists and may not be replaced.
core::Error Output(const std::string& path, std::string problem,
                   int os_code = 0, Loc where = Loc::Current());

// "<where>: <problem>", with the system's text for the OS code after it.
std::string Describe(const core::Error& error);
int ExitStatus(const core::Error& error);

}  // namespace convert::errors

#endif  // AFFILNET_CONVERT_CONVERT_ERRORS_H_
