#include "report/runs/address_city.h"

#include <vector>

#include "report/base/name_forms.h"

namespace report {
namespace {

std::vector<std::string_view> Fields(std::string_view address) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = address.find(',', start);
    out.push_back(address.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

bool HasDigit(std::string_view word) {
  for (char c : word) {
    if (c >= '0' && c <= '9') return true;
  }
  return false;
}

// The field without postal codes, folded.
std::string Place(std::string_view field) {
  const std::string folded = FoldCaseAndBlanks(field);
  std::string out;
  bool after_code = false;
  std::size_t start = 0;
  while (start < folded.size()) {
    std::size_t end = folded.find(' ', start);
    if (end == std::string::npos) end = folded.size();
    const std::string_view word =
        std::string_view(folded).substr(start, end - start);
    start = end + 1;
    const bool code = HasDigit(word);
    if (code || (after_code && word.size() == 2)) {
      after_code = code;
      continue;
    }
    after_code = false;
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

}  // namespace

std::string AddressCity(std::string_view address) {
  const std::vector<std::string_view> fields = Fields(address);
  const std::size_t n = fields.size();
  if (n < 3) return std::string();
  std::string city = Place(fields[n - 2]);
  if (n >= 4 && ((city.size() <= 3 && city.find(' ') == std::string::npos) ||
                 (!HasDigit(fields[n - 2]) && HasDigit(fields[n - 3])))) {
    city = Place(fields[n - 3]);
  }
  return city;
}

}  // namespace report
