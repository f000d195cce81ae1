// File names as the run forms them: a name without an extension gets a
// default one ("mtrx" -> "mtrx.txt", "cs" -> "cs.dbf"), and a table's memo
// file is the table's name with another extension. An extension is a dot
// after the last path separator, as in "mtrx.net".
#ifndef AFFILNET_CORE_FILE_NAME_H_
#define AFFILNET_CORE_FILE_NAME_H_

#include <string>
#include <string_view>

namespace core {

// `name` with `extension` (".dbf") added when it has none.
std::string WithExtensionIfNone(std::string_view name,
                                std::string_view extension);
// `path` with its extension replaced (or added).
std::string WithExtension(std::string_view path, std::string_view extension);

}  // namespace core

#endif  // AFFILNET_CORE_FILE_NAME_H_
