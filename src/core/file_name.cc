/*
 * Both functions edit a copy of the name and count a dot as an extension only from the offset
 * BaseStart gives.
 */
#include "core/file_name.h"

namespace core {
namespace {

// Where the base name of `path` starts: after its last '/'.
std::size_t BaseStart(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string WithExtensionIfNone(std::string_view name,
                                std::string_view extension) {
  std::string result(name);
  if (name.find('.', BaseStart(name)) == std::string_view::npos) {
    result += extension;
  }
  return result;
}

std::string WithExtension(std::string_view path, std::string_view extension) {
  std::size_t dot = path.find_last_of('.');
  std::string out(path);
  // A name with no dot must not reach resize(npos), which throws; "a.b/cs" has its dot at 1,
  // before the base at 4, so it stays.
  if (dot != std::string_view::npos && dot >= BaseStart(path)) out.resize(dot);
  out += extension;
  return out;
}

}  // namespace core
