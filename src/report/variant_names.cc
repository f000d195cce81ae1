/*
 * Cuts raw institution names into folded words and scores how alike two such word lists are, with
 * bits that tell why. NameWords makes the lists. WordWeights has to count every name of the set
 * before its weights are asked for, since each weight depends on the totals so far. CompareNames
 * takes words and weights paired by index and gives them to Alignment, which uses up words in
 * passes from strict to loose and scores what is left over. A score below 1 is then overruled when
 * SameLetters finds the same letters cut at other places.
 */
#include "report/variant_names.h"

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
// Letter indexes both tables without a bounds check, and one letter too few or too many would
// shift the base of every later code.
static_assert(kLatin1.size() == 0x40 && kLatinA.size() == 0x80);

// Needs a case for each '*' in the two tables: a code that falls to the default adds nothing, so
// its letter would vanish from the word.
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

// Compared with the folded text of a whole word, so entries are lower case without accents: inc is
// dropped, incorporated stays.
constexpr std::array<std::string_view, 15> kLegalForms = {
    "gmbh", "inc", "ltd", "co",  "corp", "kg",  "ag", "llc",
    "plc",  "bv",  "srl", "spa", "jsc",  "sas", "oy"};
// Stop words stay in the word list, carry weight and can match like others; the flag matters for
// acronyms alone.
constexpr std::array<std::string_view, 24> kStopWords = {
    "of",  "the", "and", "de",  "des", "du", "di",  "da",
    "la",  "le",  "les", "fur", "for", "y",  "e",   "et",
    "und", "am",  "an",  "der", "del", "do", "dos", "van"};
// Looked up by key, not by text, so an entry must be spelled the way Key returns it, with ae, oe
// and ue already folded.
constexpr std::array<std::string_view, 17> kDistinguishing = {
    "univ", "inst", "coll",   "technol", "tech", "polytech",
    "acad", "sch",  "hosp",   "ctr",     "lab",  "state",
    "natl", "fed",  "normal", "med",     "agr"};
// City names in English, in their folded form, and the form of their own
// language.
constexpr std::array<std::pair<std::string_view, std::string_view>, 30>
    kCities = {{{"athens", "athina"},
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
// The longer word need only begin with the direction, so n matches northern as well as north.
constexpr std::array<std::pair<char, std::string_view>, 4> kCompass = {
    {{'n', "north"}, {'s', "south"}, {'e', "east"}, {'w', "west"}}};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& list, std::string_view w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

// Folding comes before the city lookup, so the left column of kCities must be in folded form; the
// right column is returned as it stands and must be folded too. Muenchen gives munchen directly,
// munich gives it through the table.
std::string Key(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    key += text[i];
    // Drops one e after a, o or u in any word, German or not: queen becomes quen. Both names of a
    // comparison go through the same folding, so equal words stay equal.
    if (i + 1 < text.size() && text[i + 1] == 'e' &&
        (text[i] == 'a' || text[i] == 'o' || text[i] == 'u')) {
      ++i;
    }
  }
  for (const auto& [english, own] : kCities) {
    if (key == english) return std::string(own);
  }
  return key;
}

// How many bytes at bytes[i] separate words (a byte that is neither an
// ASCII letter nor a digit nor from 0x80, or a sign of U+0080..U+00D7 and
// U+00F7 in UTF-8), or 0.
std::size_t Separator(std::string_view bytes, std::size_t i) {
  // Plain char may be signed, which would make bytes from 0x80 negative and send them into the
  // ASCII branch.
  const auto c = static_cast<unsigned char>(bytes[i]);
  if (c < 0x80) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return letter || (c >= '0' && c <= '9') ? 0 : 1;
  }
  // Both bytes of a sign are reported together. Skipping just the first would leave a continuation
  // byte, which the caller would take for a letter.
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
  // The lead bytes C3, C4 and C5 cover U+00C0 to U+017F, exactly the range of the two tables, so
  // the index below stays in bounds.
  if ((c == 0xC3 || c == 0xC4 || c == 0xC5) && i + 1 < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[i + 1]);
    if (next >= 0x80 && next <= 0xBF) {
      // Joins the low bits of the two bytes: C3 A9 gives (3 << 6) | 0x29 = 0xE9, entry 0x29 of
      // kLatin1, which is e. The '-' entries are not reached, because Separator claims those two
      // codes first.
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
  // Letters outside the tables are thus copied byte by byte over several calls and keep their
  // UTF-8 form, case and accents.
  return 1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the common beginning of a and b.
std::size_t CommonStart(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

// True when a and b are one insertion, deletion or substitution apart.
bool OneEditApart(std::string_view a, std::string_view b) {
  // From here a is the shorter, so an insertion and a deletion are one case.
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  const std::size_t i = CommonStart(a, b);
  // Skips the first differing letter and compares the rest: nijmegan and nijmegen part at index 6
  // and both end in n. The min keeps substr within range when the strings are equal, which also
  // gives true. Two swapped neighbours count as two edits.
  if (a.size() == b.size())
    return a.substr(std::min(i + 1, a.size())) ==
           b.substr(std::min(i + 1, b.size()));
  return a.substr(i) == b.substr(i + 1);
}

// The evidence a loose match of two unequal words gives, or 0.
unsigned LooseMatch(const NameWord& x, const NameWord& y) {
  // Digits are excluded because a near number is another number: 6 must not match 60 or 7.
  if (x.digits || y.digits) return 0;
  std::string_view s = x.key, l = y.key;
  if (s.size() > l.size()) std::swap(s, l);
  const std::size_t common = CommonStart(s, l);
  if (s.size() >= 4 && common == s.size()) return kAbbreviation;
  // The 4/5 test is kept in integers: autonoma and autonomous share 7 letters, and 7 * 5 = 35
  // reaches 8 * 4 = 32. Words of equal length are left to the spelling test below.
  if (common >= 5 && l.size() > s.size() && common * 5 >= s.size() * 4) {
    return kAbbreviation;
  }
  if (s.size() >= 7 && OneEditApart(s, l)) return kOtherSpelling;
  // A single letter is too short for the rules above, so it gets this far and is tried as a
  // compass point.
  if (s.size() == 1) {
    for (const auto& [letter, word] : kCompass) {
      if (s[0] == letter && l.starts_with(word)) return kAbbreviation;
    }
  }
  return 0;
}

// One comparison of two names. The used flags, pairs and weight build up over the passes and are
// not reset, so an object serves for one Run. It holds spans, not copies: the words and weights
// must outlive it, and neither name may have more than kMaxWords words, the size of its arrays.
class Alignment {
 public:
  Alignment(std::span<const NameWord> a, std::span<const double> wa,
            std::span<const NameWord> b, std::span<const double> wb)
      : a_(a), b_(b), wa_(wa), wb_(wb) {}

  NameLikeness Run() {
    NameLikeness out;
    for (std::size_t i = 0; i < a_.size(); ++i) {
      for (std::size_t j = 0; j < b_.size(); ++j) {
        // A repeated word pairs with the next free copy on the other side, so a word that occurs
        // twice in one name and once in the other leaves one over.
        if (used_b_[j] || a_[i].key != b_[j].key) continue;
        Match(i, j, (wa_[i] + wb_[j]) / 2);
        if (a_[i].text != b_[j].text) out.evidence |= kOtherSpelling;
        break;
      }
    }
    // Starts only after all equal keys are paired, so that a loose match cannot take a word with
    // an exact partner further on: penn must go to penn, not to a pennsylvania before it.
    for (std::size_t i = 0; i < a_.size(); ++i) {
      if (used_a_[i]) continue;
      for (std::size_t j = 0; j < b_.size(); ++j) {
        if (used_b_[j]) continue;
        const unsigned kind = LooseMatch(a_[i], b_[j]);
        if (kind == 0) continue;
        Match(i, j, (wa_[i] + wb_[j]) / 2);
        out.evidence |= kind;
        break;
      }
    }
    // Acronyms come last because they need runs of words nobody else has claimed. The second call
    // swaps the roles to find acronyms in b.
    Acronyms(a_, wa_, used_a_, b_, wb_, used_b_, false, &out);
    Acronyms(b_, wb_, used_b_, a_, wa_, used_a_, true, &out);
    // Without a match the result keeps similarity 0 and no evidence, and the division below has a
    // matched weight to rest on.
    if (matched_ == 0) return out;
    double unmatched = 0;
    bool extra_a = false, extra_b = false, distinguishing = false;
    auto tally = [&](std::span<const NameWord> words,
                     std::span<const double> weights,
                     const std::array<bool, kMaxWords>& used, bool* extra) {
      for (std::size_t i = 0; i < words.size(); ++i) {
        if (used[i]) continue;
        unmatched += weights[i];
        *extra = true;
        if (words[i].digits || OneOf(kDistinguishing, words[i].key)) {
          distinguishing = true;
        }
      }
    };
    tally(a_, wa_, used_a_, &extra_a);
    tally(b_, wb_, used_b_, &extra_b);
    // With 6 matched and 2 unmatched this is 0.75; the factors below then multiply, so a change of
    // order would bring it to 0.45.
    double s = matched_weight_ / (matched_weight_ + unmatched);
    if (out.evidence & kAcronym) s *= 0.9;
    // Pairs were stored in the order found. Once sorted by position in a, the order is the same in
    // both names exactly when b's positions rise too, so looking at neighbours is enough. The
    // factor applies once, however many words moved.
    std::sort(pairs_.begin(), pairs_.begin() + matched_);
    for (std::size_t k = 1; k < matched_; ++k) {
      if (pairs_[k].second < pairs_[k - 1].second) {
        s *= 0.6;
        out.evidence |= kReordered;
        break;
      }
    }
    // Words left over on both sides take this branch whatever they are; distinguishing words count
    // only when one name contains the other's words.
    if (extra_a && extra_b) {
      s *= 0.5;
      out.evidence |= kDifferentWords;
    } else if (extra_a || extra_b) {
      if (distinguishing) {
        s *= 0.4;
        out.evidence |= kDistinguishingWord;
      } else {
        out.evidence |= kExtraWords;
      }
    }
    // No bit so far means equal texts in the same order with nothing left over, so s is 1 here.
    if (out.evidence == 0) out.evidence = kSameWords;
    out.similarity = s;
    return out;
  }

 private:
  // The caller has checked that both words are free. Each pair uses up a word on either side, so
  // pairs_ cannot outgrow kMaxWords.
  void Match(std::size_t i, std::size_t j, double weight) {
    used_a_[i] = used_b_[j] = true;
    pairs_[matched_++] = {i, j};
    matched_weight_ += weight;
  }

  // Words of x that are the initials of a run of unmatched words of y.
  void Acronyms(std::span<const NameWord> x, std::span<const double> wx,
                std::array<bool, kMaxWords>& used_x,
                std::span<const NameWord> y, std::span<const double> wy,
                std::array<bool, kMaxWords>& used_y, bool swapped,
                NameLikeness* out) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      // Works on text because a key can lose letters: uea has the key ua, which would no longer
      // fit its initials.
      const std::string& acronym = x[i].text;
      const std::size_t least = x.size() > 1 ? 2 : 3;
      if (used_x[i] || x[i].digits || x[i].stop || acronym.size() < least ||
          acronym.size() > 10) {
        continue;
      }
      for (std::size_t start = 0; start < y.size() && !used_x[i]; ++start) {
        if (used_y[start] || y[start].stop || y[start].digits) continue;
        std::string initials;
        double weight = wx[i];
        std::size_t end = start;
        // Grows the run until the initials equal the acronym or stop being its beginning. A word
        // already matched ends the run, so an acronym cannot reach across it.
        for (; end < y.size() && !used_y[end]; ++end) {
          // Stop words and numbers inside the run add their weight though they give no initial;
          // they are marked used with the rest and so do not count as unmatched.
          weight += wy[end];
          if (y[end].stop || y[end].digits) continue;
          initials += y[end].text[0];
          if (!acronym.starts_with(initials) || initials == acronym) break;
        }
        if (initials != acronym || end == start) continue;
        used_x[i] = true;
        // The loop broke on the word that completed the acronym, so end is the last word of the
        // run and belongs to it.
        for (std::size_t k = start; k <= end; ++k) used_y[k] = true;
        // Pairs are stored as (index in a, index in b) in both directions, as the order test in
        // Run expects; the run is represented by its first word.
        pairs_[matched_++] =
            swapped ? std::pair{start, i} : std::pair{i, start};
        matched_weight_ += weight / 2;
        out->evidence |= kAcronym;
        // When several acronyms match, the last one found is the one reported.
        out->acronym = acronym;
        out->acronym_in = swapped ? 1 : 0;
      }
    }
  }

  std::span<const NameWord> a_, b_;
  std::span<const double> wa_, wb_;
  std::array<bool, kMaxWords> used_a_{}, used_b_{};
  // Only the first matched_ entries are filled.
  std::array<std::pair<std::size_t, std::size_t>, kMaxWords> pairs_{};
  std::size_t matched_ = 0;
  double matched_weight_ = 0;
};

// True when the keys of a, joined, are the keys of b, joined.
bool SameLetters(std::span<const NameWord> a, std::span<const NameWord> b) {
  // Walks both names letter by letter without building the joined strings. For univ penn and
  // univpenn, the first cursor steps to its second word after the v while the other stays in its
  // word. Both must run out together, or one name is merely the beginning of the other.
  std::size_t i = 0, j = 0, x = 0, y = 0;  // word and byte in a, in b
  while (true) {
    while (i < a.size() && x == a[i].key.size()) ++i, x = 0;
    while (j < b.size() && y == b[j].key.size()) ++j, y = 0;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i].key[x++] != b[j].key[y++]) return false;
  }
}

}  // namespace

// Returns an empty list for a name made of separators alone, which CompareNames scores as 0.
std::vector<NameWord> NameWords(std::string_view raw) {
  std::vector<NameWord> words;
  std::size_t i = 0;
  while (i < raw.size() && words.size() < kMaxWords) {
    if (const std::size_t skip = Separator(raw, i); skip > 0) {
      i += skip;
      continue;
    }
    NameWord word;
    // The first byte decides the kind of the run, and a change of kind ends it, so paris6 gives
    // paris and 6 without a separator.
    word.digits = IsDigit(raw[i]);
    if (word.digits) {
      while (i < raw.size() && IsDigit(raw[i])) word.text += raw[i++];
    } else {
      while (i < raw.size() && !IsDigit(raw[i]) && Separator(raw, i) == 0) {
        i += Letter(raw, i, &word.text);
      }
    }
    // The first word is kept even if it is a legal form, so a name cannot lose all its words. A
    // dropped form does not count towards kMaxWords.
    if (!words.empty() && OneOf(kLegalForms, word.text)) continue;
    word.key = word.digits ? word.text : Key(word.text);
    word.stop = OneOf(kStopWords, word.text);
    words.push_back(std::move(word));
  }
  return words;
}

std::vector<std::string_view> EvidenceNames(unsigned evidence) {
  // The index is the bit number in Evidence, so a new enumerator needs its name at the same place.
  static constexpr std::array<std::string_view, 10> kNames = {
      "same words",      "same letters",
      "other spelling",  "abbreviation",
      "acronym",         "reordered",
      "extra words",     "extra distinguishing word",
      "different words", "one author at both in a record"};
  std::vector<std::string_view> out;
  for (std::size_t bit = 0; bit < kNames.size(); ++bit) {
    if (evidence & (1u << bit)) out.push_back(kNames[bit]);
  }
  return out;
}

NameLikeness CompareNames(std::span<const NameWord> a,
                          std::span<const double> weight_a,
                          std::span<const NameWord> b,
                          std::span<const double> weight_b) {
  NameLikeness out;
  if (a.empty() || b.empty()) return out;
  out = Alignment(a, weight_a, b, weight_b).Run();
  // Univ penn and univpenn first match loosely, with penn left over, and are then raised to 1. The
  // fresh result also clears evidence and acronym fields that no longer explain the score. Names
  // already at 1 keep their more exact evidence.
  if (out.similarity < 1 && SameLetters(a, b)) {
    out = NameLikeness();
    out.similarity = 1;
    out.evidence = kSameLetters;
  }
  return out;
}

void WordWeights::Count(std::span<const NameWord> words) {
  ++names_;
  std::vector<std::string_view> seen;
  for (const NameWord& w : words) {
    // A key counts once per name, however often the name repeats it, so no count exceeds names_
    // and the weights in Of stay above 0.
    if (std::find(seen.begin(), seen.end(), w.key) != seen.end()) continue;
    seen.push_back(w.key);
    ++names_with_[w.key];
  }
}

double WordWeights::Of(std::string_view key) const {
  auto found = names_with_.find(std::string(key));
  const double df = found == names_with_.end() ? 0 : found->second;
  // With 9 names, a word in one of them weighs ln(10 / 1.5), about 1.90, and a word in all of them
  // ln(10 / 9.5), about 0.05. The 0.5 keeps the divisor above 0 for a key not counted.
  return std::log((static_cast<double>(names_) + 1) / (df + 0.5));
}

std::vector<double> WordWeights::Of(std::span<const NameWord> words) const {
  std::vector<double> out;
  out.reserve(words.size());
  for (const NameWord& w : words) out.push_back(Of(w.key));
  return out;
}

}  // namespace report
