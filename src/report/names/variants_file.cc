#include "report/names/variants_file.h"

#include "report/base/html_text.h"
#include "report/names/thesaurus.h"

namespace report {

bool ThesaurusCanHold(std::string_view name) {
  if (name.empty() || name.front() == '#' || name.front() == ' ' ||
      name.back() == ' ') {
    return false;
  }
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return name.size() < kMaxThesaurusLine / 2 &&
         FirstInvalidUtf8(name) == std::string_view::npos;
}

std::string VariantsText(std::span<const Variant> variants,
                         std::span<const std::string_view> labels) {
  std::string out(kThesaurusHeader);
  out += '\n';
  for (const Variant& v : variants) {
    out += labels[v.variant];
    out += '\t';
    out += labels[v.target];
    out += '\n';
  }
  return out;
}

}  // namespace report
