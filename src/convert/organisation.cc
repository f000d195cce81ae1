#include "convert/organisation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <unordered_set>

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
    "graduate",     "postgraduate", "service",
};

// Words that name a university or an organisation of its rank.
constexpr std::array kUniversity = {
    "universit*", "univ",         "universidad*", "universidade", "uniwersytet",
    "univerzita", "univerzitet",  "universitas",  "hochschule",   "polytechn*",
    "politecn*",  "politechnika", "academy",      "academia",     "akademi*",
    "academie",   "accademia",    "eth",          "epfl",         "kth",
    "rwth",       "tu",           "dtu",          "ntnu",         "mit",
    "ucl",        "ucla",         "kaist",        "ku",
};

// Words that name a company: an organisation of its own whose centres and
// laboratories come before it ("R&D Center, Mitsubishi Electric
// Corporation"); ranked with the universities.
constexpr std::array kCompany = {
    "company", "corporation", "corp", "inc",     "ltd",
    "llc",     "gmbh",        "plc",  "limited", "srl",
};

// Words that end the name of a unit: "Physics Department", "Climate
// Change Division", "Global Change Research Group".
constexpr std::array kUnitEnd = {
    "department", "dept",      "division", "unit", "group",
    "section",    "programme", "program",  "team",
};

// Words that open or end a street address: "Via Mesiano 77", "Iroon
// Polytechniou 9", "South Parks Road".
constexpr std::array kStreetStart = {
    "via",     "viale", "rua", "rue",   "av",    "avenida", "avenue",   "calle",
    "carrera", "ul",    "jl",  "jalan", "iroon", "piazza",  "largo",    "plaza",
    "po",      "box",   "pmb", "bp",    "cp",    "postbus", "postfach",
};
constexpr std::array kStreetEnd = {
    "street",    "st",    "road",  "rd",    "avenue", "ave",     "blvd",
    "boulevard", "drive", "dr",    "lane",  "court",  "strasse", "str",
    "weg",       "vej",   "gasse", "allee", "platz",  "square",  "highway",
};

// Words that name another organisation.
constexpr std::array kOrganisation = {
    "institut*",   "istituto",     "inst",           "hospital*", "hopital*",
    "ospedale",    "hosp",         "clinic*",        "klinik*",   "policlinic*",
    "centre",      "center",       "centro",         "zentrum",   "centrum",
    "ctr",         "laborator*",   "labor",          "lab",       "labs",
    "college",     "colegio",      "school",         "museum",    "museo",
    "observator*", "council",      "consiglio",      "agency",    "agencia",
    "foundation",  "fondazione",   "fundacion",      "fundacao",  "stiftung",
    "ministry",    "ministerio",   "ministere",      "ministero", "ministerium",
    "cnrs",        "inserm",       "csic",           "cnr",       "inra",
    "inrae",       "csiro",        "nasa",           "survey",    "authority",
    "commission",  "organisation", "organization",   "society",   "association",
    "bank",        "office",       "administration", "service",   "station",
    "garden",      "library",      "government",     "board",
};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A list of words for lookups: the exact ones in a hash set, the few
// ending in '*' tried as prefixes.
class WordList {
 public:
  template <std::size_t N>
  explicit WordList(const std::array<const char*, N>& words) {
    for (std::string_view w : words) {
      if (w.ends_with('*')) {
        prefixes_.push_back(w.substr(0, w.size() - 1));
      } else {
        exact_.insert(w);
      }
    }
  }
  bool Contains(std::string_view word) const {
    if (exact_.contains(word)) return true;
    for (std::string_view p : prefixes_)
      if (word.starts_with(p)) return true;
    return false;
  }

 private:
  std::unordered_set<std::string_view> exact_;
  std::vector<std::string_view> prefixes_;
};

// Whether `word` is in the list `kList`, built once.
template <const auto& kList>
bool In(std::string_view word) {
  static const WordList list(kList);
  return list.Contains(word);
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
      word += (u >= 'A' && u <= 'Z') ? static_cast<char>(u + 32) : c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

enum class Kind { kNone, kUnit, kUniversity, kOrganisation };

bool IsNumber(const std::string& word) {
  return !word.empty() && std::isdigit(static_cast<unsigned char>(word[0]));
}

// One word in capitals, three to eight letters: "TNO", "USDA", "ICAR-CNR".
bool IsAcronym(const std::string& field) {
  std::size_t letters = 0;
  for (char c : field) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isupper(u)) {
      ++letters;
    } else if (c != '-') {
      return false;
    }
  }
  return letters >= 3 && letters <= 8;
}

Kind Classify(const std::string& field) {
  std::vector<std::string> words = Words(field);
  if (!words.empty() && words.front() == "the") words.erase(words.begin());
  if (words.empty()) return Kind::kNone;
  const std::string& first = words.front();
  // The rest of a name that the export split at its comma: "..., and
  // Advanced Systems Laboratory".
  if (first == "and") return Kind::kNone;
  // A street address.
  std::string last_word;
  for (const std::string& w : words)
    if (!IsNumber(w)) last_word = w;
  if (IsNumber(first) || In<kStreetStart>(first) || In<kStreetEnd>(last_word))
    return Kind::kNone;
  // A university or a company, even where a unit is named with it in one
  // field ("Department of Computer Science Dankook University", "Ecole
  // Polytechnique").
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (In<kUniversity>(w) || In<kCompany>(w)) return Kind::kUniversity;
    // "Institute of Technology" is a university by rank.
    if ((w == "institute" || w == "instituto" || w == "institut") &&
        i + 2 < words.size() &&
        (words[i + 1] == "of" || words[i + 1] == "de") &&
        (words[i + 2] == "technology" || words[i + 2] == "science" ||
         words[i + 2] == "tecnologia"))
      return Kind::kUniversity;
  }
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == "key" &&
        (words[i + 1] == "laboratory" || words[i + 1] == "lab" ||
         words[i + 1] == "laboratories"))
      return Kind::kUnit;
  }
  const bool opens_with_of =
      words.size() > 1 &&
      (words[1] == "of" || words[1] == "de" || words[1] == "di" ||
       words[1] == "for" || words[1] == "fur" || words[1] == "d");
  if (In<kUnitStart>(first)) return Kind::kUnit;
  // "College of Engineering", "Laboratory of Genetics" open a unit when a
  // larger organisation follows; they count as organisations of the lower
  // rank, so that a university after them wins.
  if ((first == "college" || first == "laboratory") && opens_with_of)
    return Kind::kOrganisation;
  if (In<kUnitEnd>(words.back())) return Kind::kUnit;
  bool organisation = IsAcronym(std::string(Trim(field)));
  for (const std::string& w : words)
    if (In<kOrganisation>(w)) organisation = true;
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
