/*
 * Builds the texts shown for an error from its fields.
 */
#include "core/error.h"

namespace core {

std::string Error::Message() const {
  std::string text = warning ? "Warning " : "Error ";
  text += subsystem;
  text += '/';
  text += std::to_string(subcode);
  text += "  ";
  text += description;
  // The file name wins over the operation; with both empty the text ends at the description.
  if (!file_name.empty()) {
    text += ": ";
    text += file_name;
  } else if (!operation.empty()) {
    text += ": ";
    text += operation;
  }
  return text;
}

std::string Error::OsText() const {
  if (os_code == 0) return std::string();
  return "(DOS Error " + std::to_string(os_code) + ")";
}

}  // namespace core
