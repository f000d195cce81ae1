/*
 * Finds the place in an address by cutting it at its commas and working back from the last field.
 * PlaceOfAddress makes the choice between city, state and region: Fields cuts the line, Place
 * folds a field and parts its words from its postal codes, and AppendCode gathers those codes into
 * one text. AddressCity runs the same steps and keeps just the city.
 */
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
    // At the last field comma is npos, and substr clamps the huge count to the end. An empty
    // address thus gives one empty field.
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

// Appends a word of a postal code, letters and digits only, without a
// country's letters before a dash (BR-96201900, D-69120).
void AppendCode(std::string_view word, std::string* code) {
  const std::size_t dash = word.find('-');
  if (code->empty() && dash != std::string_view::npos && dash <= 3 &&
      dash + 1 < word.size() && word[dash + 1] >= '0' &&
      word[dash + 1] <= '9') {
    bool letters = true;
    for (char c : word.substr(0, dash))
      letters = letters && c >= 'A' && c <= 'Z';
    if (letters) word.remove_prefix(dash + 1);
  }
  for (char c : word) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) *code += c;
  }
}

// The field without postal codes, folded; the codes go to *code.
std::string Place(std::string_view field, std::string* code = nullptr) {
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
    const bool is_code = HasDigit(word);
    // In "NL-6700 AA Wageningen" the first word sets after_code, so AA goes too and the code
    // becomes 6700AA. AA then clears the flag, so a further word of two letters would stay.
    if (is_code || (after_code && word.size() == 2)) {
      after_code = is_code;
      if (code != nullptr) AppendCode(word, code);
      continue;
    }
    after_code = false;
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

}  // namespace

AddressPlace PlaceOfAddress(std::string_view address) {
  const std::vector<std::string_view> fields = Fields(address);
  const std::size_t n = fields.size();
  AddressPlace out;
  if (n < 3) return out;
  std::string_view field = fields[n - 2];
  std::string code;
  out.city = Place(field, &code);
  // An empty city passes this test as well: the field held nothing but a code, and the city is
  // looked for one field earlier.
  if (n >= 4 && out.city.size() <= 3 &&
      out.city.find(' ') == std::string::npos) {
    field = fields[n - 3];  // a state's code, the postal code after it
    out.city = Place(field, &code);
  } else if (n >= 4 && !HasDigit(field) && HasDigit(fields[n - 3])) {
    out.region = std::move(out.city);
    field = fields[n - 3];
    out.city = Place(field, &code);
  } else if (n >= 4 && !HasDigit(field)) {
    out.before = Place(fields[n - 3]);
  }
  // field is by now the one the city came from. For "Toronto, ON M5S 1A1, Canada" after an
  // institution, coded is false although postal_code is M5S1A1.
  out.coded = HasDigit(field);
  // A ZIP code is written with the country (Stanford, CA 94305 USA).
  if (code.empty()) Place(fields[n - 1], &code);
  out.postal_code = std::move(code);
  return out;
}

std::string AddressCity(std::string_view address) {
  return PlaceOfAddress(address).city;
}

}  // namespace report
