/*
 * Builds the converter's errors and later turns them into a message and an exit status. The public
 * makers choose the subcode and compose the text, then share Make to fill the error; Describe and
 * ExitStatus read those same fields back.
 */
#include "convert/convert_errors.h"

#include <cstring>
#include <utility>

namespace convert::errors {
namespace {

constexpr const char* kSubsystem = "CONVERT";
// Subcodes, so that ExitStatus can tell the kinds apart.
constexpr int kUnknownFormat = 1;
constexpr int kDamaged = 2;
constexpr int kInput = 3;
constexpr int kOutput = 4;

// `shown` is the place the user reads: a path, or a path with a position. An `os_code` of 0 stands
// for no system error, and Describe then adds no system text.
core::Error Make(int subcode, std::string shown, std::string problem,
                 int os_code, Loc where) {
  core::Error error;
  error.subsystem = kSubsystem;
  error.subcode = subcode;
  error.description = std::move(problem);
  error.file_name = std::move(shown);
  error.os_code = os_code;
  error.where = where;
  return error;
}

}  // namespace

core::Error UnknownFormat(const std::string& path, std::string looks_like,
                          Loc where) {
  return Make(kUnknownFormat, path,
              "not an export the converter reads; it looks like " +
                  std::move(looks_like),
              0, where);
}

core::Error Damaged(const std::string& path, std::string position,
                    std::string problem, Loc where) {
  return Make(kDamaged, path + ": " + std::move(position), std::move(problem),
              0, where);
}

core::Error Input(const std::string& path, std::string problem, int os_code,
                  Loc where) {
  return Make(kInput, path, std::move(problem), os_code, where);
}

core::Error Output(const std::string& path, std::string problem, int os_code,
                   Loc where) {
  return Make(kOutput, path, std::move(problem), os_code, where);
}

std::string Describe(const core::Error& error) {
  std::string text = error.file_name + ": " + error.description;
  if (error.os_code != 0) {
    text += " (";
    text += std::strerror(error.os_code);
    text += ")";
  }
  return text;
}

// Every subcode but kUnknownFormat gives 1, so a new kind of error does too unless it is named
// here.
int ExitStatus(const core::Error& error) {
  return error.subcode == kUnknownFormat ? 2 : 1;
}

}  // namespace convert::errors
