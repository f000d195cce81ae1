#include "convert/organisation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "convert/latin_fold.h"

namespace convert {
namespace {

// Words are compared folded to plain Latin letters and lower case. A word
// ending in '*' matches every word it begins ("universit*" matches
// "universita", "universitat", "universiteit", "university").

// Words that open the name of a unit: "Department of X", "Faculté de".
constexpr std::array kUnitStart = {
    "department*",  "dept",         "dep",          "departement*",
    "departamento", "departament",  "dipartimento", "abteilung",
    "school",       "escuela",      "escola",       "ecole",
    "faculty",      "faculte",      "facultad",     "faculdade",
    "facolta",      "fakultat",     "fakultet",     "division",
    "unit",         "unite",        "unidad",       "unidade",
    "section",      "sektion",      "programme",    "program",
    "group",        "grupo",        "gruppo",       "team",
    "chair",        "lehrstuhl",    "cattedra",     "umr",
    "graduate",     "postgraduate",
};

// Words that name a university or an organisation of its rank.
constexpr std::array kUniversity = {
    "universit*", "univ",         "universidad*", "universidade", "uniwersytet",
    "univerzita", "univerzitet",  "universitas",  "hochschule",   "polytechn*",
    "politecn*",  "politechnika", "academy",      "academia",     "akademi*",
    "academie",   "accademia",    "eth",          "epfl",         "kth",
    "rwth",       "tu",           "dtu",          "ntnu",         "mit",
    "ucl",        "ucla",         "kaist",
};

// Words that name another organisation.
constexpr std::array kOrganisation = {
    "institut*",
    "istituto",
    "inst",
    "hospital*",
    "hopital*",
    "ospedale",
    "hosp",
    "clinic*",
    "klinik*",
    "policlinic*",
    "centre",
    "center",
    "centro",
    "zentrum",
    "centrum",
    "ctr",
    "laborator*",
    "labor",
    "lab",
    "labs",
    "college",
    "colegio",
    "school",
    "museum",
    "museo",
    "observator*",
    "council",
    "consiglio",
    "agency",
    "agencia",
    "foundation",
    "fondazione",
    "fundacion",
    "fundacao",
    "stiftung",
    "ministry",
    "ministerio",
    "ministere",
    "ministero",
    "ministerium",
    "company",
    "corporation",
    "corp",
    "inc",
    "ltd",
    "llc",
    "gmbh",
    "plc",
    "limited",
    "cnrs",
    "inserm",
    "csic",
    "cnr",
    "inra",
    "inrae",
    "csiro",
    "nasa",
    "survey",
    "authority",
    "commission",
    "organisation",
    "organization",
    "society",
    "association",
    "bank",
    "office",
    "administration",
    "service",
    "station",
    "garden",
    "library",
    "research",
    "government",
};

bool Matches(std::string_view word, std::string_view pattern) {
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return word.substr(0, pattern.size()) == pattern;
  }
  return word == pattern;
}

template <std::size_t N>
bool InList(std::string_view word, const std::array<const char*, N>& list) {
  return std::any_of(list.begin(), list.end(),
                     [&](const char* p) { return Matches(word, p); });
}

// The field's words: folded, lower case, split at everything that is not
// a letter or a digit ("Dept." -> "dept", "Paris-Saclay" -> "paris",
// "saclay").
std::vector<std::string> Words(const std::string& field) {
  std::vector<std::string> words;
  std::string word;
  for (char c : LatinFold(field)) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || u >= 0x80) {
      word += static_cast<char>(std::tolower(u));
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

enum class Kind { kNone, kUnit, kUniversity, kOrganisation };

Kind Classify(const std::string& field) {
  std::vector<std::string> words = Words(field);
  if (!words.empty() && words.front() == "the") words.erase(words.begin());
  if (words.empty()) return Kind::kNone;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == "key" &&
        (words[i + 1] == "laboratory" || words[i + 1] == "lab" ||
         words[i + 1] == "laboratories"))
      return Kind::kUnit;
  }
  const std::string& first = words.front();
  const bool opens_with_of =
      words.size() > 1 &&
      (words[1] == "of" || words[1] == "de" || words[1] == "di" ||
       words[1] == "for" || words[1] == "fur" || words[1] == "d");
  if (InList(first, kUnitStart)) return Kind::kUnit;
  // "College of Engineering", "Laboratory of Genetics", "Institute of
  // Physics" open a unit when a larger organisation follows; they count as
  // organisations of the lower rank, so that a university after them wins.
  if ((first == "college" || first == "laboratory") && opens_with_of)
    return Kind::kOrganisation;
  if (words.back() == "department" || words.back() == "dept")
    return Kind::kUnit;
  bool organisation = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (InList(w, kUniversity)) return Kind::kUniversity;
    // "Institute of Technology" is a university by rank.
    if ((w == "institute" || w == "instituto" || w == "institut") &&
        i + 2 < words.size() &&
        (words[i + 1] == "of" || words[i + 1] == "de") &&
        (words[i + 2] == "technology" || words[i + 2] == "science" ||
         words[i + 2] == "tecnologia"))
      return Kind::kUniversity;
    if (InList(w, kOrganisation)) organisation = true;
  }
  return organisation ? Kind::kOrganisation : Kind::kNone;
}

}  // namespace

std::size_t OrganisationField(const std::vector<std::string>& fields) {
  std::vector<Kind> kinds;
  kinds.reserve(fields.size());
  for (const std::string& f : fields) kinds.push_back(Classify(f));
  for (Kind wanted : {Kind::kUniversity, Kind::kOrganisation}) {
    const auto it = std::find(kinds.begin(), kinds.end(), wanted);
    if (it != kinds.end()) return static_cast<std::size_t>(it - kinds.begin());
  }
  return 0;
}

}  // namespace convert
