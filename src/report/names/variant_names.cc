#include "report/names/variant_names.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace report {
namespace {

// Base letters of U+00C0..U+00FF; '-' marks the two signs (multiplication,
// division), which separate words (Separator), and '*' the letters that
// become two.
constexpr std::string_view kLatin1 =
    "aaaaaa*ceeeeiiiidnooooo-ouuuuy**"
    "aaaaaa*ceeeeiiiidnooooo-ouuuuy*y";
// Base letters of U+0100..U+017F (Latin Extended-A); '*' as above.
constexpr std::string_view kLatinA =
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii**jjkkklllllllll"
    "lnnnnnnnnnoooooo**rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
static_assert(kLatin1.size() == 0x40 && kLatinA.size() == 0x80);

std::string_view TwoLetters(unsigned code) {
  switch (code) {
    case 0xC6:
    case 0xE6:
      return "ae";
    case 0xDE:
    case 0xFE:
      return "th";
    case 0xDF:
      return "ss";
    case 0x132:
    case 0x133:
      return "ij";
    case 0x152:
    case 0x153:
      return "oe";
    default:
      return "";
  }
}

constexpr std::array<std::string_view, 15> kLegalForms = {
    "gmbh", "inc", "ltd", "co",  "corp", "kg",  "ag", "llc",
    "plc",  "bv",  "srl", "spa", "jsc",  "sas", "oy"};
constexpr std::array<std::string_view, 24> kStopWords = {
    "of",  "the", "and", "de",  "des", "du", "di",  "da",
    "la",  "le",  "les", "fur", "for", "y",  "e",   "et",
    "und", "am",  "an",  "der", "del", "do", "dos", "van"};
// Words that make another institution of the same place (distinguishing
// words): a field (a unit of another field may still be a unit of one
// body: Biol Res Inst) ...
constexpr std::array<std::string_view, 26> kFieldWords = {
    "agr",  "sci",   "hlth",    "astron", "astrophys", "engn",     "environm",
    "biol", "chem",  "phys",    "math",   "econ",      "educ",     "pharm",
    "dent", "vet",   "nursing", "law",    "arts",      "forestry", "mar",
    "geol", "agron", "lab",     "appl",   "clin"};
// ... or a kind or level of body (Univ Fed Pernambuco, Univ Pernambuco).
constexpr std::array<std::string_view, 30> kKindWords = {
    "technol",      "tech",       "polytech",   "acad",       "state",
    "natl",         "fed",        "normal",     "med",        "rural",
    "catolica",     "catholic",   "pontificia", "pontifical", "free",
    "autonoma",     "autonomous", "amer",       "american",   "open",
    "metropolitan", "int",        "estadual",   "estado",     "north",
    "south",        "east",       "west",       "cent",       "hosp"};
// Words that name the kind of body and are often left out. Hosp and Clin
// are not among them but distinguishing: a university's hospital is
// mostly a body of its own. Some designate a kind of body, not one: Irccs
// (an Italian research hospital), Puc (a pontifical catholic university,
// of which Brazil has several), Umr (a French joint research unit).
constexpr std::array<std::string_view, 14> kGeneric = {
    "univ",  "inst",  "coll", "res", "ctr",        "sch",  "fdn",
    "assoc", "irccs", "puc",  "umr", "consortium", "fund", "convenio"};
// Words that name a site of the institution (Ed: Edificio, a building).
constexpr std::array<std::string_view, 6> kSiteWords = {
    "campus", "main", "campuses", "ed", "edificio", "bldg"};
// Numbers written as words: ordinals, and those of university names.
constexpr std::array<std::pair<std::string_view, int>, 16> kNumberWords = {
    {{"first", 1},
     {"second", 2},
     {"third", 3},
     {"fourth", 4},
     {"fifth", 5},
     {"sixth", 6},
     {"seventh", 7},
     {"eighth", 8},
     {"ninth", 9},
     {"tenth", 10},
     {"premier", 1},
     {"primo", 1},
     {"secondo", 2},
     {"terzo", 3},
     {"dokuz", 9},
     {"ondokuz", 19}}};
// City names in English, in their folded form, and the form of their own
// language.
constexpr std::array<std::pair<std::string_view, std::string_view>, 31>
    kCities = {{{"athens", "athina"},
                {"bozen", "bolzano"},
                {"basle", "basel"},
                {"belgrade", "beograd"},
                {"brunswick", "braunschweig"},
                {"brussel", "bruxelles"},
                {"brussels", "bruxelles"},
                {"bucharest", "bucuresti"},
                {"cologne", "koln"},
                {"copenhagen", "kobenhavn"},
                {"cracow", "krakow"},
                {"florence", "firenze"},
                {"geneva", "geneve"},
                {"genoa", "genova"},
                {"gothenburg", "goteborg"},
                {"hanover", "hannover"},
                {"lisbon", "lisboa"},
                {"milan", "milano"},
                {"moscow", "moskva"},
                {"munich", "munchen"},
                {"naples", "napoli"},
                {"nuremberg", "nurnberg"},
                {"padua", "padova"},
                {"peking", "beijing"},
                {"prague", "praha"},
                {"rome", "roma"},
                {"seville", "sevilla"},
                {"turin", "torino"},
                {"venice", "venezia"},
                {"vienna", "wien"},
                {"warsaw", "warszawa"}}};
// Words of names in other languages, in their folded form, and the key of
// the English word that Web of Science abbreviates them to, so that the
// two forms of one name match (Vrije Univ Amsterdam, Free Univ Amsterdam;
// Forsch Inst Senckenberg, Senckenberg Res Inst). The kinds of words
// (generic, distinguishing) are looked up by this key.
constexpr std::array<std::pair<std::string_view, std::string_view>, 63>
    kTranslations = {{{"agrarias", "agr"},      {"agraria", "agr"},
                      {"agric", "agr"},         {"asociacion", "assoc"},
                      {"associacao", "assoc"},  {"associazione", "assoc"},
                      {"center", "ctr"},        {"centre", "ctr"},
                      {"centro", "ctr"},        {"zentrum", "ctr"},
                      {"ciencia", "sci"},       {"ciencias", "sci"},
                      {"cienc", "sci"},         {"wissensch", "sci"},
                      {"consejo", "council"},   {"conselho", "council"},
                      {"consiglio", "council"}, {"conseil", "council"},
                      {"escola", "sch"},        {"escuela", "sch"},
                      {"ecole", "sch"},         {"estac", "stn"},
                      {"estacao", "stn"},       {"estacion", "stn"},
                      {"estn", "stn"},          {"fak", "fac"},
                      {"facultad", "fac"},      {"faculdade", "fac"},
                      {"fakultet", "fac"},      {"fondation", "fdn"},
                      {"fondazione", "fdn"},    {"fundacion", "fdn"},
                      {"fundacao", "fdn"},      {"stiftung", "fdn"},
                      {"forsch", "res"},        {"forschung", "res"},
                      {"invest", "res"},        {"pesquisa", "res"},
                      {"pesquisas", "res"},     {"rech", "res"},
                      {"recherche", "res"},     {"ric", "res"},
                      {"ricerca", "res"},       {"freie", "free"},
                      {"libre", "free"},        {"vrije", "free"},
                      {"hopital", "hosp"},      {"hop", "hosp"},
                      {"ospedale", "hosp"},     {"instituto", "inst"},
                      {"institut", "inst"},     {"istituto", "inst"},
                      {"museo", "museum"},      {"museu", "museum"},
                      {"musee", "museum"},      {"nacl", "natl"},
                      {"nacional", "natl"},     {"naz", "natl"},
                      {"nazl", "natl"},         {"tecnol", "technol"},
                      {"universidad", "univ"},  {"universidade", "univ"},
                      {"universitat", "univ"}}};
constexpr std::array<std::pair<char, std::string_view>, 4> kCompass = {
    {{'n', "north"}, {'s', "south"}, {'e', "east"}, {'w', "west"}}};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& list, std::string_view w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

std::string Key(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    key += text[i];
    if (i + 1 < text.size() && text[i + 1] == 'e' &&
        (text[i] == 'a' || text[i] == 'o' || text[i] == 'u')) {
      ++i;
    }
  }
  for (const auto& [english, own] : kCities) {
    if (key == english) return std::string(own);
  }
  for (const auto& [other, english] : kTranslations) {
    if (key == other) return std::string(english);
  }
  return key;
}

// How many bytes at bytes[i] separate words (a byte that is neither an
// ASCII letter nor a digit nor from 0x80, or a sign of U+0080..U+00D7 and
// U+00F7 in UTF-8), or 0.
std::size_t Separator(std::string_view bytes, std::size_t i) {
  const auto c = static_cast<unsigned char>(bytes[i]);
  if (c < 0x80) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return letter || (c >= '0' && c <= '9') ? 0 : 1;
  }
  if ((c == 0xC2 || c == 0xC3) && i + 1 < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[i + 1]);
    if (c == 0xC2 && next >= 0x80 && next <= 0xBF) return 2;
    if (c == 0xC3 && (next == 0x97 || next == 0xB7)) return 2;
  }
  return 0;
}

// Appends the folded letter at bytes[i] to *word; returns how many bytes
// it took. REQUIRES: bytes[i] is a letter (not a digit, not a separator).
std::size_t Letter(std::string_view bytes, std::size_t i, std::string* word) {
  const auto c = static_cast<unsigned char>(bytes[i]);
  if (c < 0x80) {
    *word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return 1;
  }
  if ((c == 0xC3 || c == 0xC4 || c == 0xC5) && i + 1 < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[i + 1]);
    if (next >= 0x80 && next <= 0xBF) {
      const unsigned code = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
      const char base =
          code < 0x100 ? kLatin1[code - 0xC0] : kLatinA[code - 0x100];
      if (base == '*') {
        *word += TwoLetters(code);
      } else {
        *word += base;
      }
      return 2;
    }
  }
  *word += static_cast<char>(c);  // any other byte from 0x80: a letter
  return 1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the common beginning of a and b.
std::size_t CommonStart(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

// True when a and b are one insertion, deletion, substitution or swap of
// two neighbouring letters apart.
bool OneEditApart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  const std::size_t i = CommonStart(a, b);
  if (a.size() == b.size()) {
    if (i == a.size()) return false;
    if (a.substr(i + 1) == b.substr(i + 1)) return true;
    return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
           a.substr(i + 2) == b.substr(i + 2);
  }
  return a.substr(i) == b.substr(i + 1);
}

// True when a and b are at most two edits apart (insertions, deletions,
// substitutions, swaps of neighbouring letters), counted along the band
// of the two words.
bool TwoEditsApart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 2 || b.size() > 64) return false;
  constexpr int kFar = 3;
  // OSA distance rows, clipped at kFar.
  std::array<int, 65> before{}, row{}, next{};
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = std::min<int>(static_cast<int>(j), kFar);
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    next[0] = std::min<int>(static_cast<int>(i), kFar);
    int best = next[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      int d = std::min({row[j] + 1, next[j - 1] + 1,
                        row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d = std::min(d, before[j - 2] + 1);
      }
      next[j] = std::min(d, kFar);
      best = std::min(best, next[j]);
    }
    if (best >= kFar) return false;
    before = row;
    row = next;
  }
  return row[b.size()] <= 2;
}

// Acronyms that are not the initials of their names, each with the word
// keys of its names (any order): one table for all.
struct KnownAcronym {
  std::string_view acronym;
  std::array<std::string_view, 6> words;  // "" after the last
};
constexpr std::array<KnownAcronym, 48> kKnownAcronyms = {{
    {"ephe", {"ecole", "prat", "hautes", "etud"}},
    {"ehess", {"ecole", "hautes", "etud", "sci", "sociales"}},
    {"mnhn", {"museum", "natl", "hist", "nat"}},
    {"inrae", {"inst", "natl", "rech", "agr", "alimentat", "environm"}},
    {"suny", {"state", "univ", "new", "york"}},
    {"cuny", {"city", "univ", "new", "york"}},
    {"va", {"vet", "affairs"}},
    {"cnrs", {"ctr", "natl", "rech", "sci"}},
    {"cnrs", {"natl", "ctr", "sci", "res"}},
    {"csic", {"consejo", "super", "invest", "cient"}},
    {"csic", {"spanish", "natl", "res", "council"}},
    {"infn", {"ist", "nazl", "fis", "nucl"}},
    {"infn", {"natl", "inst", "nucl", "phys"}},
    {"inra", {"inst", "natl", "rech", "agron"}},
    {"inserm", {"inst", "natl", "sante", "rech", "med"}},
    {"cea", {"commissariat", "energie", "atom"}},
    {"ird", {"inst", "rech", "dev"}},
    {"eth", {"swiss", "fed", "inst", "technol"}},
    {"eth", {"eidgenoss", "tech", "hsch"}},
    {"epfl", {"ecole", "polytech", "fed", "lausanne"}},
    {"kth", {"royal", "inst", "technol"}},
    {"cas", {"chinese", "acad", "sci"}},
    {"unam", {"univ", "nacl", "autonoma", "mexico"}},
    {"usp", {"univ", "sao", "paulo"}},
    {"embrapa", {"empresa", "brasileira", "pesquisa", "agropecuaria"}},
    {"boku", {"univ", "nat", "resources", "appl", "life", "sci"}},
    {"csiro", {"commonwealth", "sci", "ind", "res", "org"}},
    {"nasa", {"natl", "aeronaut", "space", "adm"}},
    {"noaa", {"natl", "ocean", "atmospher", "adm"}},
    {"usgs", {"us", "geol", "survey"}},
    {"nih", {"natl", "inst", "hlth"}},
    {"ufz", {"helmholtz", "ctr", "environm", "res"}},
    {"gfz", {"german", "res", "ctr", "geosci"}},
    {"idiv", {"german", "ctr", "integrat", "biodivers", "res"}},
    {"inpa", {"natl", "inst", "amazon", "res"}},
    {"inpa", {"natl", "inst", "amazonian", "res"}},
    {"inpa", {"inst", "nacl", "pesquisas", "amazonia"}},
    {"inpe", {"natl", "inst", "space", "res"}},
    {"inra", {"natl", "inst", "agr", "res"}},
    {"cnr", {"natl", "res", "council"}},
    {"cnr", {"consiglio", "nazl", "ric"}},
    {"conicet", {"consejo", "nacl", "invest", "cient", "tecn"}},
    {"cirad", {"ctr", "cooperat", "int", "rech", "agron", "dev"}},
    {"rspb", {"royal", "soc", "protect", "birds"}},
    {"catie", {"ctr", "agron", "trop", "invest", "ensenanza"}},
    {"embl", {"european", "mol", "biol", "lab"}},
    {"ebi", {"european", "bioinformat", "inst"}},
    {"esalq", {"escola", "super", "agr", "luiz", "queiroz"}},
}};

// The table with its words as keys (Key: a word of another language takes
// the key of the English word), made once.
struct FoldedAcronym {
  std::string_view acronym;
  std::vector<std::string> words;
};
const std::vector<FoldedAcronym>& FoldedAcronyms() {
  static const std::vector<FoldedAcronym> folded = [] {
    std::vector<FoldedAcronym> out;
    for (const KnownAcronym& known : kKnownAcronyms) {
      FoldedAcronym f{known.acronym, {}};
      for (std::string_view word : known.words) {
        if (!word.empty()) f.words.push_back(Key(word));
      }
      out.push_back(std::move(f));
    }
    return out;
  }();
  return folded;
}

// The evidence a loose match of two unequal words gives, or 0.
unsigned LooseMatch(const NameWord& x, const NameWord& y, bool slips) {
  if (x.digits || y.digits) return 0;
  std::string_view s = x.key, l = y.key;
  if (s.size() > l.size()) std::swap(s, l);
  const std::size_t common = CommonStart(s, l);
  if (s.size() >= 4 && common == s.size()) return kAbbreviation;
  if (common >= 5 && l.size() > s.size() && common * 5 >= s.size() * 4) {
    return kAbbreviation;
  }
  if (s.size() >= 7 && OneEditApart(s, l)) return kOtherSpelling;
  // Where slips count, a word of 3 letters that begins one of 4 is that
  // word with its last letter lost (Fis, Fish).
  if (slips && ((s.size() >= 4 && l.size() <= 6 && OneEditApart(s, l)) ||
                (s.size() == 3 && l.size() == 4 && common == 3))) {
    return kShortSlip;
  }
  if (slips && s.size() >= kTwoEditsLetters && TwoEditsApart(s, l)) {
    return kOtherSpelling;
  }
  if (s.size() == 1) {
    for (const auto& [letter, word] : kCompass) {
      if (s[0] == letter && l.starts_with(word)) return kAbbreviation;
    }
    // A compass letter is no initial (S Univ, Sussex Univ).
    const bool stop = x.key.size() == 1 ? x.stop : y.stop;
    const bool compass =
        std::any_of(kCompass.begin(), kCompass.end(),
                    [&](const auto& c) { return c.first == s[0]; });
    if (!stop && !compass && l.size() >= 3 && l[0] == s[0]) return kInitial;
  }
  return 0;
}

// True when the word is the initials (some of them, in order, the first
// among them) of the other words of its own name: "Ufrn" in "Univ Fed Rio
// Grande Norte Ufrn".
bool OwnAcronym(std::span<const NameWord> words, std::size_t i) {
  const std::string& w = words[i].text;
  if (words[i].digits || w.size() < 2 || w.size() > 6) return false;
  std::string initials;
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (k != i && !words[k].stop && !words[k].digits) {
      initials += words[k].text[0];
    }
  }
  if (initials.size() < w.size() || initials[0] != w[0]) return false;
  std::size_t at = 0;
  for (char c : initials) {
    if (at < w.size() && c == w[at]) ++at;
  }
  return at == w.size();
}

// True when the word stands for other words of its own name: a known
// acronym whose words the name holds, or a first word of 3 letters or
// fewer, or of up to 5 letters without a vowel, before 3 words or more
// (Gfz German Res Ctr Geosci).
bool NamesItself(std::span<const NameWord> words, std::size_t i) {
  const NameWord& w = words[i];
  if (w.digits || w.stop) return false;
  const std::vector<std::string_view> known =
      w.known_acronym ? KnownAcronymWords(w.key)
                      : std::vector<std::string_view>();
  if (!known.empty() &&
      std::all_of(known.begin(), known.end(), [&](std::string_view k) {
        return std::any_of(words.begin(), words.end(),
                           [&](const NameWord& x) { return x.key == k; });
      })) {
    return true;
  }
  const bool vowel = w.text.find_first_of("aeiou") != std::string::npos;
  return i == 0 && w.text.size() >= 2 && (w.text.size() <= 3 || !vowel) &&
         w.text.size() <= 5 && words.size() >= 4;
}

// True when the word is one of the words that a known acronym of its own
// name stands for, the acronym matched in the other name (Inpa; Natl Inst
// Amazon Res Inpa: Natl, Inst, Amazon, Res).
bool SpelledOut(std::span<const NameWord> words,
                const std::array<bool, kMaxWords>& used, std::size_t i) {
  for (std::size_t k = 0; k < words.size(); ++k) {
    const NameWord& w = words[k];
    if (!w.known_acronym || !used[k]) continue;
    const std::vector<std::string_view> spelled = KnownAcronymWords(w.key);
    if (std::find(spelled.begin(), spelled.end(), words[i].key) !=
        spelled.end()) {
      return true;
    }
  }
  return false;
}

bool InPlaces(std::span<const std::string> places, std::string_view key) {
  return std::find(places.begin(), places.end(), key) != places.end();
}

class Alignment {
 public:
  Alignment(std::span<const NameWord> a, std::span<const double> wa,
            std::span<const NameWord> b, std::span<const double> wb,
            const NameContext& context)
      : a_(a), b_(b), wa_(wa), wb_(wb), context_(context) {}

  NameLikeness Run() {
    NameLikeness out;
    for (std::size_t i = 0; i < a_.size(); ++i) {
      for (std::size_t j = 0; j < b_.size(); ++j) {
        if (used_b_[j] || !SameKey(a_[i], b_[j])) continue;
        Match(i, j, (wa_[i] + wb_[j]) / 2);
        if (a_[i].text != b_[j].text) {
          out.evidence |= a_[i].digits ? kNumberForms : kOtherSpelling;
        }
        break;
      }
    }
    for (std::size_t i = 0; i < a_.size(); ++i) {
      if (used_a_[i]) continue;
      for (std::size_t j = 0; j < b_.size(); ++j) {
        if (used_b_[j]) continue;
        const unsigned kind = LooseMatch(a_[i], b_[j], context_.allow_slips);
        if (kind == 0) continue;
        // An initial weighs as little as the initial's own word.
        Match(i, j,
              kind == kInitial ? std::min(wa_[i], wb_[j])
                               : (wa_[i] + wb_[j]) / 2);
        out.evidence |= kind;
        break;
      }
    }
    Joined(a_, wa_, used_a_, b_, wb_, used_b_, &out);
    Joined(b_, wb_, used_b_, a_, wa_, used_a_, &out);
    Acronyms(a_, wa_, used_a_, b_, wb_, used_b_, false, &out);
    Acronyms(b_, wb_, used_b_, a_, wa_, used_a_, true, &out);
    Known(a_, wa_, used_a_, b_, wb_, used_b_, false, &out);
    Known(b_, wb_, used_b_, a_, wa_, used_a_, true, &out);
    if (matched_ == 0) return out;
    // Names that share only generic and distinguishing words and the words
    // of their common city, one with words of its own, are two bodies of
    // one city (Nankai Univ, Tianjin Univ; Hebei Univ Technol, Tianjin Univ
    // Technol): then no word passes as an added place.
    bool core = false, own_words = false;
    for (std::size_t k = 0; k < matched_; ++k) {
      const NameWord& w = a_[pairs_[k].first];
      core = core || !(w.stop || w.generic || w.distinguishing || w.digits ||
                       (InPlaces(context_.places_a, w.key) &&
                        InPlaces(context_.places_b, w.key)) ||
                       std::binary_search(context_.regions.begin(),
                                          context_.regions.end(), w.key));
    }
    bool country_in_both = false;
    for (std::size_t k = 0; k < matched_; ++k) {
      country_in_both = country_in_both || CountryWord(a_[pairs_[k].first].key);
    }
    double unmatched = 0;
    bool extra_a = false, extra_b = false, distinguishing = false;
    bool field = false;  // a distinguishing word that is not a number
    bool generic_a = false, generic_b = false;
    auto tally = [&](std::span<const NameWord> words,
                     std::span<const double> weights,
                     const std::array<bool, kMaxWords>& used, bool* extra,
                     bool* generic) {
      for (std::size_t i = 0; i < words.size(); ++i) {
        if (used[i] || words[i].stop) continue;
        const std::string& key = words[i].key;
        if (Repeated(words, used, i)) continue;
        if (country_in_both && CountryWord(key)) {
          out.evidence |= kAddedPlace;
          out.added_not_acronym = true;
          continue;
        }
        if (OwnAcronym(words, i)) {
          out.evidence |= kAddedPlace;
          continue;
        }
        if ((core && InPlaces(context_.places_a, key) &&
             InPlaces(context_.places_b, key)) ||
            words[i].site || SpelledOut(words, used, i) ||
            NamesItself(words, i)) {
          out.evidence |= kAddedPlace;
          out.added_not_acronym = true;
          continue;
        }
        if (words[i].generic) {
          unmatched += weights[i] * kGenericShare;
          *generic = true;
          continue;
        }
        unmatched += weights[i];
        *extra = true;
        own_words = own_words || !words[i].digits;
        out.extra_number = out.extra_number || words[i].digits;
        out.extra_kind = out.extra_kind || words[i].kind;
        if (words[i].digits || words[i].distinguishing) {
          distinguishing = true;
          field = field || !words[i].digits;
        }
      }
    };
    // A name's unmatched words that spell its matched acronym, in any
    // order, count nothing (Creaf; Ctr Ecol Res Forestry Applicat Creaf).
    if (SpellOwnAcronym(a_, used_a_)) {
      out.evidence |= kAddedPlace;
      used_a_.fill(true);
    }
    if (SpellOwnAcronym(b_, used_b_)) {
      out.evidence |= kAddedPlace;
      used_b_.fill(true);
    }
    tally(a_, wa_, used_a_, &extra_a, &generic_a);
    tally(b_, wb_, used_b_, &extra_b, &generic_b);
    double s = matched_weight_ / (matched_weight_ + unmatched);
    out.core = core;
    if (!core && own_words) {
      s *= kOnlyPlaceFactor;
      out.evidence |= kDifferentWords;
    }

    if (out.evidence & kAcronym) s *= 0.9;
    if (out.evidence & kAcronymOtherOrder) s *= 0.8;
    std::sort(pairs_.begin(), pairs_.begin() + matched_);
    for (std::size_t k = 1; k < matched_; ++k) {
      if (pairs_[k].second < pairs_[k - 1].second) {
        out.evidence |= kReordered;
        break;
      }
    }
    if (extra_a != extra_b) {
      out.appended = Appended(extra_a ? a_ : b_, extra_a ? used_a_ : used_b_,
                              (out.evidence & kReordered) != 0);
    }
    out.unordered = s;
    if (out.evidence & kReordered) s *= context_.reorder_factor;
    if (generic_a && generic_b && !extra_a && !extra_b) {
      // One generic word for another (Fdn Floresta Trop, Inst Floresta
      // Trop): the kind of body named two ways.
      s *= kGenericSwapFactor;
      out.evidence |= kGenericWord;
    } else if ((extra_a || generic_a) && (extra_b || generic_b)) {
      s *= field ? 0.3 : 0.5;
      out.evidence |= kDifferentWords;
      if (field) out.evidence |= kDistinguishingWord;
    } else if (extra_a || extra_b) {
      if (distinguishing) {
        s *= 0.4;
        out.evidence |= kDistinguishingWord;
      } else {
        out.evidence |= kExtraWords;
      }
    } else if (generic_a || generic_b) {
      out.evidence |= kGenericWord;
    }
    if (out.evidence == 0) out.evidence = kSameWords;
    out.similarity = s;
    return out;
  }

 private:
  // Two neighbouring unmatched words of x that, joined, are an unmatched
  // word of y: one word written in two (Inter Tribal, Intertribal).
  void Joined(std::span<const NameWord> x, std::span<const double> wx,
              std::array<bool, kMaxWords>& used_x, std::span<const NameWord> y,
              std::span<const double> wy, std::array<bool, kMaxWords>& used_y,
              NameLikeness* out) {
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
      if (used_x[i] || used_x[i + 1] || x[i].digits || x[i + 1].digits) {
        continue;
      }
      const std::string& first = x[i].key;
      const std::string& second = x[i + 1].key;
      for (std::size_t j = 0; j < y.size(); ++j) {
        const std::string& key = y[j].key;
        if (used_y[j] || key.size() != first.size() + second.size() ||
            !key.starts_with(first) || !key.ends_with(second)) {
          continue;
        }
        used_x[i] = used_x[i + 1] = used_y[j] = true;
        pairs_[matched_++] =
            x.data() == a_.data() ? std::pair{i, j} : std::pair{j, i};
        matched_weight_ += (wx[i] + wx[i + 1] + wy[j]) / 2;
        out->evidence |= kOtherSpelling;
        break;
      }
    }
  }

  // Whether the key is a word of the country, or its first 4 letters or
  // more.
  bool CountryWord(std::string_view key) const {
    return std::any_of(context_.country.begin(), context_.country.end(),
                       [&](const std::string& word) {
                         return key == word ||
                                (key.size() >= 4 && word.starts_with(key));
                       });
  }

  // Whether words[i] is a matched word of its name said again (Free Univ
  // Bozen Bolzano: the city in two languages).
  static bool Repeated(std::span<const NameWord> words,
                       const std::array<bool, kMaxWords>& used, std::size_t i) {
    for (std::size_t k = 0; k < words.size(); ++k) {
      if (k != i && used[k] && SameKey(words[k], words[i])) return true;
    }
    return false;
  }

  // Whether the initials of the unmatched words of a name (stop words and
  // numbers left out), 3 or more, are in some order the letters of one of
  // its matched words.
  static bool SpellOwnAcronym(std::span<const NameWord> words,
                              const std::array<bool, kMaxWords>& used) {
    std::string initials;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (!used[i] && !words[i].stop && !words[i].digits) {
        initials += words[i].text[0];
      } else if (!used[i] && words[i].digits) {
        return false;
      }
    }
    if (initials.size() < 3) return false;
    std::sort(initials.begin(), initials.end());
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (!used[i] || words[i].text.size() != initials.size()) continue;
      std::string letters = words[i].text;
      std::sort(letters.begin(), letters.end());
      if (letters == initials) return true;
    }
    return false;
  }

  // Whether the unmatched words (those that count) of a name come after
  // its matched ones, or are one word of 6 letters or fewer before them
  // in the same order (Gerpel Univ Estadual Oeste Parana).
  bool Appended(std::span<const NameWord> words,
                const std::array<bool, kMaxWords>& used, bool reordered) const {
    std::size_t first = words.size(), last = 0, before = 0, longest = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (used[i]) {
        first = std::min(first, i);
        last = i;
      }
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (used[i] || words[i].stop) continue;
      if (i < first) {
        ++before;
        longest = std::max(longest, words[i].text.size());
      } else if (i < last) {
        return false;
      }
    }
    return before == 0 || (before == 1 && longest <= 6 && !reordered);
  }

  void Match(std::size_t i, std::size_t j, double weight) {
    used_a_[i] = used_b_[j] = true;
    pairs_[matched_++] = {i, j};
    matched_weight_ += weight;
  }

  static bool CanBeAcronym(const NameWord& w, std::size_t words) {
    const std::size_t least = words > 1 ? 2 : 3;
    return !w.digits && !w.stop && w.text.size() >= least &&
           w.text.size() <= 10;
  }

  // Words of x that are the initials of a run of unmatched words of y: in
  // their order, or else (3 letters or more) in another order, as the
  // acronym of the name in another language is.
  void Acronyms(std::span<const NameWord> x, std::span<const double> wx,
                std::array<bool, kMaxWords>& used_x,
                std::span<const NameWord> y, std::span<const double> wy,
                std::array<bool, kMaxWords>& used_y, bool swapped,
                NameLikeness* out) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (used_x[i] || !CanBeAcronym(x[i], x.size())) continue;
      const std::string& acronym = x[i].text;
      for (std::size_t start = 0; start < y.size() && !used_x[i]; ++start) {
        if (used_y[start] || y[start].stop || y[start].digits) continue;
        std::string initials;
        double weight = wx[i];
        std::size_t end = start;
        for (; end < y.size() && !used_y[end]; ++end) {
          weight += wy[end];
          if (y[end].stop || y[end].digits) continue;
          initials += y[end].text[0];
          if (!acronym.starts_with(initials) || initials == acronym) break;
        }
        if (initials != acronym || end == start) continue;
        Take(i, start, end, weight, used_x, used_y, swapped, out);
      }
      if (used_x[i] || acronym.size() < 3) continue;
      // Only when every letter is an initial of the other name.
      bool initials_all = true;
      for (char c : acronym) {
        initials_all = initials_all &&
                       std::any_of(y.begin(), y.end(), [&](const NameWord& w) {
                         return !w.stop && !w.digits && w.text[0] == c;
                       });
      }
      if (!initials_all) continue;
      std::string sorted = acronym;
      std::sort(sorted.begin(), sorted.end());
      for (std::size_t start = 0; start < y.size() && !used_x[i]; ++start) {
        std::string initials;
        double weight = wx[i];
        std::size_t end = start;
        for (; end < y.size() && !used_y[end] && !y[end].digits; ++end) {
          weight += wy[end];
          if (y[end].stop) continue;
          initials += y[end].text[0];
          if (initials.size() == acronym.size()) break;
        }
        if (initials.size() != acronym.size() || y[start].stop) continue;
        std::sort(initials.begin(), initials.end());
        if (initials != sorted) continue;
        Take(i, start, end, weight, used_x, used_y, swapped, out);
        out->evidence |= kAcronymOtherOrder;
      }
    }
  }

  void Take(std::size_t i, std::size_t start, std::size_t end, double weight,
            std::array<bool, kMaxWords>& used_x,
            std::array<bool, kMaxWords>& used_y, bool swapped,
            NameLikeness* out) {
    used_x[i] = true;
    for (std::size_t k = start; k <= end && k < kMaxWords; ++k) {
      used_y[k] = true;
    }
    pairs_[matched_++] = swapped ? std::pair{start, i} : std::pair{i, start};
    matched_weight_ += weight / 2;
    out->evidence |= kAcronym;
    out->acronym = swapped ? b_[i].text : a_[i].text;
    out->acronym_in = swapped ? 1 : 0;
  }

  // Words of x from the table of known acronyms whose name's words are
  // all unmatched words of y.
  void Known(std::span<const NameWord> x, std::span<const double> wx,
             std::array<bool, kMaxWords>& used_x, std::span<const NameWord> y,
             std::span<const double> wy, std::array<bool, kMaxWords>& used_y,
             bool swapped, NameLikeness* out) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (used_x[i] || !x[i].known_acronym) continue;
      for (const FoldedAcronym& known : FoldedAcronyms()) {
        if (known.acronym != x[i].key) continue;
        std::array<std::size_t, 6> at{};
        std::size_t n = 0;
        bool all = true;
        for (const std::string& word : known.words) {
          std::size_t j = 0;
          while (j < y.size() &&
                 (used_y[j] || y[j].key != word ||
                  std::find(at.begin(), at.begin() + n, j) != at.begin() + n)) {
            ++j;
          }
          if (j == y.size()) {
            all = false;
            break;
          }
          at[n++] = j;
        }
        if (!all) continue;
        double weight = wx[i];
        for (std::size_t k = 0; k < n; ++k) {
          used_y[at[k]] = true;
          weight += wy[at[k]];
        }
        used_x[i] = true;
        const std::size_t first = *std::min_element(at.begin(), at.begin() + n);
        pairs_[matched_++] =
            swapped ? std::pair{first, i} : std::pair{i, first};
        matched_weight_ += weight / 2;
        out->evidence |= kKnownAcronym;
        out->acronym = x[i].text;
        out->acronym_in = swapped ? 1 : 0;
        break;
      }
    }
  }

  std::span<const NameWord> a_, b_;
  std::span<const double> wa_, wb_;
  const NameContext& context_;
  std::array<bool, kMaxWords> used_a_{}, used_b_{};
  std::array<std::pair<std::size_t, std::size_t>, kMaxWords> pairs_{};
  std::size_t matched_ = 0;
  double matched_weight_ = 0;
};

// True when the keys of a, joined, are the keys of b, joined.
bool SameLetters(std::span<const NameWord> a, std::span<const NameWord> b) {
  std::size_t i = 0, j = 0, x = 0, y = 0;  // word and byte in a, in b
  while (true) {
    while (i < a.size() && x == a[i].key.size()) ++i, x = 0;
    while (j < b.size() && y == b[j].key.size()) ++j, y = 0;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i].key[x++] != b[j].key[y++]) return false;
  }
}

// The number a word writes (a Roman numeral up to 39, an ordinal or a
// number word), or 0.
int NumberOf(std::string_view w) {
  for (const auto& [word, number] : kNumberWords) {
    if (w == word) return number;
  }
  int value = 0;
  std::size_t i = 0;
  while (i < w.size() && w[i] == 'x') value += 10, ++i;
  if (value > 30) return 0;
  std::string_view rest = w.substr(i);
  constexpr std::array<std::string_view, 10> kUnits = {
      "", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
  for (std::size_t u = 0; u < kUnits.size(); ++u) {
    if (rest == kUnits[u]) {
      value += static_cast<int>(u);
      return value;
    }
  }
  return 0;
}

}  // namespace

bool StandsForOwnName(std::span<const NameWord> words, std::size_t i) {
  return OwnAcronym(words, i) || NamesItself(words, i);
}

std::vector<NameWord> NameWords(std::string_view raw) {
  std::vector<NameWord> words;
  std::size_t i = 0;
  while (i < raw.size() && words.size() < kMaxWords) {
    if (const std::size_t skip = Separator(raw, i); skip > 0) {
      i += skip;
      continue;
    }
    NameWord word;
    word.digits = IsDigit(raw[i]);
    if (word.digits) {
      while (i < raw.size() && IsDigit(raw[i])) word.text += raw[i++];
    } else {
      while (i < raw.size() && !IsDigit(raw[i]) && Separator(raw, i) == 0) {
        i += Letter(raw, i, &word.text);
      }
    }
    if (!words.empty() && OneOf(kLegalForms, word.text)) continue;
    // The letters of an ordinal (1st, 2nd, 3rd, 4th) after its digits.
    if (!words.empty() && words.back().digits && !word.digits &&
        (word.text == "st" || word.text == "nd" || word.text == "rd" ||
         word.text == "th")) {
      continue;
    }
    if (word.digits) {
      const std::size_t nonzero = word.text.find_first_not_of('0');
      word.key = nonzero == std::string::npos ? "0" : word.text.substr(nonzero);
    } else if (const int number = words.empty() ? 0 : NumberOf(word.text);
               number > 0) {
      word.key = std::to_string(number);
      word.digits = true;
    } else {
      word.key = Key(word.text);
    }
    word.key_hash = std::hash<std::string>()(word.key);
    word.stop = OneOf(kStopWords, word.text);
    if (!word.digits) {
      word.generic = OneOf(kGeneric, word.key);
      word.kind = OneOf(kKindWords, word.key);
      word.distinguishing = word.kind || OneOf(kFieldWords, word.key);
      word.site = OneOf(kSiteWords, word.key);
      word.known_acronym = std::any_of(
          kKnownAcronyms.begin(), kKnownAcronyms.end(),
          [&](const KnownAcronym& k) { return k.acronym == word.key; });
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::vector<std::string_view> EvidenceNames(unsigned evidence) {
  static constexpr std::array<std::string_view, 25> kNames = {
      "same words",
      "same letters",
      "other spelling",
      "abbreviation",
      "acronym",
      "reordered",
      "extra words",
      "extra distinguishing word",
      "different words",
      "one author at both in a record",
      "number written otherwise",
      "initial",
      "spelling slip in a short word",
      "acronym in another word order",
      "known acronym",
      "added city, country, campus or own acronym",
      "generic word added or left out",
      "same city",
      "other city",
      "one author at both, one city",
      "same C3 organisations",
      "no C3 organisation in common",
      "C3 organisations of one among the other's",
      "a unit of the body",
      "same postal code"};
  std::vector<std::string_view> out;
  for (std::size_t bit = 0; bit < kNames.size(); ++bit) {
    if (evidence & (1u << bit)) out.push_back(kNames[bit]);
  }
  return out;
}

NameLikeness CompareNames(std::span<const NameWord> a,
                          std::span<const double> weight_a,
                          std::span<const NameWord> b,
                          std::span<const double> weight_b,
                          const NameContext& context) {
  NameLikeness out;
  if (a.empty() || b.empty()) return out;
  out = Alignment(a, weight_a, b, weight_b, context).Run();
  if (out.similarity < 1 && SameLetters(a, b)) {
    out = NameLikeness();
    out.similarity = out.unordered = 1;
    out.evidence = kSameLetters;
  }
  return out;
}

std::vector<std::string_view> KnownAcronymWords(std::string_view key) {
  std::vector<std::string_view> out;
  for (const FoldedAcronym& known : FoldedAcronyms()) {
    if (known.acronym != key) continue;
    out.insert(out.end(), known.words.begin(), known.words.end());
  }
  return out;
}

void WordWeights::Count(std::span<const NameWord> words) {
  ++names_;
  std::vector<std::string_view> seen;
  for (const NameWord& w : words) {
    if (std::find(seen.begin(), seen.end(), w.key) != seen.end()) continue;
    seen.push_back(w.key);
    ++names_with_[w.key];
  }
}

double WordWeights::Of(std::string_view key) const {
  auto found = names_with_.find(std::string(key));
  const double df = found == names_with_.end() ? 0 : found->second;
  return std::log((static_cast<double>(names_) + 1) / (df + 0.5));
}

std::vector<double> WordWeights::Of(std::span<const NameWord> words) const {
  std::vector<double> out;
  out.reserve(words.size());
  for (const NameWord& w : words) out.push_back(Of(w.key));
  return out;
}

}  // namespace report
