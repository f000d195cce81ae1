/*
 * Merges country names in two steps. CountryKey reduces a name to a key, and names with equal keys
 * are one country; MergeCountries then chooses one shown spelling per key, builds a new name table
 * and renumbers the addresses to match. The keys serve only for grouping and never reach the
 * corpus.
 */
#include "report/counting/country_names.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "report/base/name_forms.h"

namespace report {
namespace {

struct Alias {
  // Compared with folded text byte for byte, so an entry in any other form would never match.
  std::string_view key;    // upper case, blanks folded
  std::string_view shown;  // the merged name
  bool uk_nation;          // kept apart under --uk-nations
};

// The names that merge besides case and blanks; shown names are those of
// the export's own current spelling.
constexpr Alias kCountryMerges[] = {
    {"TURKEY", "Turkey", false},
    {"TURKIYE", "Turkey", false},
    {"T\xC3\x9CRKIYE", "Turkey", false},  // UTF-8, upper-cased
    {"T\xC3\xBCRKIYE", "Turkey", false},  // UTF-8 with a lower-case u
    {"T\xDCRKIYE", "Turkey", false},      // Latin-1
    {"T\xFCRKIYE", "Turkey", false},
    {"GERMANY", "Germany", false},
    {"FED REP GER", "Germany", false},
    {"WEST GERMANY", "Germany", false},
    {"USA", "USA", false},
    {"UNITED STATES", "USA", false},
    {"UK", "UK", false},
    {"UNITED KINGDOM", "UK", false},
    {"ENGLAND", "UK", true},
    {"SCOTLAND", "UK", true},
    {"WALES", "UK", true},
    {"NORTH IRELAND", "UK", true},
    {"NORTHERN IRELAND", "UK", true},
};

constexpr std::string_view kUsStates[] = {
    "AK", "AL", "AR", "AZ", "CA", "CO", "CT", "DC", "DE", "FL", "GA",
    "HI", "IA", "ID", "IL", "IN", "KS", "KY", "LA", "MA", "MD", "ME",
    "MI", "MN", "MO", "MS", "MT", "NC", "ND", "NE", "NH", "NJ", "NM",
    "NV", "NY", "OH", "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX",
    "UT", "VA", "VT", "WA", "WI", "WV", "WY"};

bool Digits(std::string_view s, std::size_t n) {
  if (s.size() != n) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// "FL", "FL 33620", "FL 33620-1234" (as written: upper-case code).
bool UsStateCode(std::string_view name) {
  // A matching start is not enough: "CANADA" begins with CA, but the rest is neither empty nor led
  // by a blank, so it is refused below.
  if (name.size() < 2 || std::find(std::begin(kUsStates), std::end(kUsStates),
                                   name.substr(0, 2)) == std::end(kUsStates)) {
    return false;
  }
  std::string_view rest = name.substr(2);
  if (rest.empty()) return true;
  if (rest.front() != ' ') return false;
  rest.remove_prefix(1);
  // "NY 10027-6902" leaves "10027-6902" here: five digits before the dash and four after it.
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return Digits(rest, 5);
  return Digits(rest.substr(0, dash), 5) && Digits(rest.substr(dash + 1), 4);
}

const Alias* FindAlias(std::string_view key) {
  for (const Alias& a : kCountryMerges) {
    if (a.key == key) return &a;
  }
  return nullptr;
}

}  // namespace

std::string CountryKey(std::string_view name, bool uk_nations) {
  // The capitals are tested on the name as given, because folding has already made "Al" into "AL"
  // in the key.
  std::string key = FoldCaseAndBlanks(name);
  // Only codes written in capitals: "Al" names no state.
  const bool capitals = name.size() >= 2 && name[0] >= 'A' && name[0] <= 'Z' &&
                        name[1] >= 'A' && name[1] <= 'Z';
  if (capitals && UsStateCode(key)) return "USA";
  const Alias* alias = FindAlias(key);
  // With the nations kept apart, "ENGLAND" stays its own key, while "UNITED KINGDOM" still becomes
  // "UK".
  if (alias != nullptr && !(alias->uk_nation && uk_nations)) {
    // The shown name is folded again, so that "Turkiye" gets the key "TURKEY", the same as
    // "turkey" does.
    return FoldCaseAndBlanks(alias->shown);
  }
  return key;
}

std::vector<CountryMerge> MergeCountries(Corpus* corpus, bool uk_nations) {
  const NameTable& old_names = corpus->countries;
  const std::size_t n = old_names.size();
  std::vector<std::int64_t> uses(n, 0);
  for (std::uint32_t id : corpus->address_country) ++uses[id];
  // Per key: the spelling with most addresses, or the table's name.
  struct Group {
    std::string shown;
    // Below any real count, so the first name of a group is taken even when no address uses it.
    std::int64_t uses = -1;
    bool fixed = false;
  };
  std::unordered_map<std::string, Group> groups;
  std::vector<std::string> key_of(n);
  for (std::uint32_t id = 0; id < n; ++id) {
    const std::string& name = old_names.name(id);
    key_of[id] = CountryKey(name, uk_nations);
    Group& g = groups[key_of[id]];
    // A name from the table or "USA" is final; counts no longer matter for this group.
    if (g.fixed) continue;
    const Alias* alias = FindAlias(FoldCaseAndBlanks(name));
    if (key_of[id] == "USA" ||
        (alias != nullptr && !(alias->uk_nation && uk_nations))) {
      g.shown = key_of[id] == "USA" ? "USA" : std::string(alias->shown);
      g.fixed = true;
      continue;
    }
    // With 40 addresses for "PEOPLES R CHINA" and 25 for "Peoples R China" the first is shown. The
    // tie rule keeps the result independent of the order in which names were read.
    if (uses[id] > g.uses || (uses[id] == g.uses && name < g.shown)) {
      g.shown = name;
      g.uses = uses[id];
    }
  }
  NameTable merged;
  std::vector<std::uint32_t> new_id(n);
  std::vector<CountryMerge> changes;
  // A second pass, since a group's spelling is settled only when all its names have been seen. Old
  // names Turkey, France, Turkiye (0, 1, 2) get the new ids 0, 1, 0.
  for (std::uint32_t id = 0; id < n; ++id) {
    const std::string& shown = groups[key_of[id]].shown;
    new_id[id] = merged.Intern(shown);
    if (shown != old_names.name(id)) {
      changes.push_back(CountryMerge{old_names.name(id), shown});
    }
  }
  for (std::uint32_t& id : corpus->address_country) id = new_id[id];
  // old_names refers to this very table, so everything needed from the old names must have been
  // read by now.
  corpus->countries = std::move(merged);
  // The old names are distinct, so `from` alone gives a full order.
  std::sort(changes.begin(), changes.end(),
            [](const CountryMerge& a, const CountryMerge& b) {
              return a.from < b.from;
            });
  return changes;
}

}  // namespace report
