// How alike two institution names are, judged from their raw forms (the
// folded first address field, name_forms.h), which keep the blanks between
// the words that the normalised names have lost. The variant search
// (variants.h) adds what the cities and authors say.
//
// Words. A raw form is cut into words: runs of letters (ASCII letters and
// other bytes from 0x80) and runs of digits; every other byte separates.
// Letters are lower-cased and the accented Latin letters of UTF-8 (U+00C0
// to U+017F) lose their accents (e acute -> e, sharp s -> ss, ae ligature
// -> ae, o slash -> o, l stroke -> l). A legal form (GmbH, Inc, Ltd, Co,
// ...) after the first word is dropped, and so are the letters of an
// ordinal after its digits (1st, 2nd). At most kMaxWords words are kept.
// Each word also has a key for comparing: the German umlaut spellings
// folded (ae -> a, oe -> o, ue -> u: Muenchen = Munchen) and a few city
// names in English mapped to their own language's form (Munich -> Munchen,
// Cologne -> Koln, Gothenburg -> Goteborg, Bozen -> Bolzano, ...), and the
// words of other languages that Web of Science leaves as they are mapped
// to the key of the English word (Vrije, Freie -> free; Forsch, Invest,
// Pesquisa, Rech -> res; Zentrum, Centro -> ctr; Nacl -> natl; ...: a table
// in variant_names.cc). A number's key has no
// leading zeros (06 = 6); after the first word, a Roman numeral up to 39
// and an ordinal or number word (first, second, ..., primo, ondokuz) is a
// number too (Univ Paris VI = Univ Paris 6). Each word's kind is looked up
// once, by its key: stop (of, de, the, ...), generic (Univ, Inst, Coll,
// Res, Ctr, Sch, Fdn, Assoc, Irccs, Umr, ...), distinguishing (a field,
// kind or level: Technol, Sci, Med, Hlth, Engn, Agr, State, Natl, Fed,
// Normal, Rural, Catolica, Free, Hosp, Clin, North, ...) and among those
// a kind of body (Technol, State, Natl, Fed, Med, Hosp, ...), site
// (Campus, Main, Ed), known acronym.
//
// Word matches, tried in this order, each word used once, greedily from
// the first word on:
//   same           equal keys (a different spelling, or a number written
//                  another way, when the texts differ)
//   abbreviation   the shorter word (4 letters or more) begins the longer
//                  (Penn, Pennsylvania); or the two differ in length and
//                  share a beginning of 5 letters or more that is 4/5 of
//                  the shorter (Autonoma, Autonomous); or one is a compass
//                  letter n, s, e, w and the other begins with north,
//                  south, east, west
//   spelling       both 7 letters or more, one edit apart (an insertion, a
//                  deletion, a substitution or two neighbours swapped:
//                  Nijmegan, Nijmegen)
//   slip           with NameContext::allow_slips only: words of 4 to 6
//                  letters one edit apart (Sate, State), or a word of 3
//                  letters that begins one of 4 (Fis, Fish)
//   initial        a single letter (no compass letter, no stop word) and a
//                  word of 3 letters or more it begins (J Fourier Univ,
//                  Joseph Fourier Univ); it weighs as its lighter side
//   acronym        a word of 3 to 10 letters (2 when its name has other
//                  words) is the initials of 2 or more consecutive words of
//                  the other name that are still unmatched, stop words (of,
//                  de, the, ...) and numbers skipped (MIT = Massachusetts
//                  Inst Technol); or, 3 letters or more, those initials in
//                  another order (the acronym of the name in another
//                  language: Cnrs, Natl Ctr Sci Res)
//   known acronym  a word of the table in variant_names.cc (Suny, Va,
//                  Cnrs, Csic, Infn, Eth, ...) and all the words of one of
//                  its names, in any order
//   joined         two neighbouring words of one name that, joined, are a
//                  word of the other (Inter Tribal, Intertribal)
// Numbers match only the same number.
//
// Similarity. Every word has a weight, the rarer the heavier (WordWeights:
// ln((N + 1) / (df + 0.5)) over the N names searched, df the names holding
// the word). With M the weight of the matched words (a pair counts the mean
// of its two sides; an acronym, half of the acronym and its words) and U
// that of the unmatched ones, s = M / (M + U). Unmatched words that count
// nothing: stop words, site words, a word that stands for its own name
// (initials of its other words in order, or a known acronym whose words
// the name holds, or a first word of up to 3 letters, or up to 5 without a
// vowel, before 3 words or more: Ufrn, Gfz), words whose initials, in any
// order, are a matched word of their name (Ctr Ecol Res Forestry Applicat
// beside Creaf), a matched word said again (Free Univ Bozen Bolzano), a
// word of the country when the names share one (Czech Acad Sci, Acad Sci
// Czech Republ), and a word of the places (city, country) of both names
// (NameContext). An unmatched generic word weighs kGenericShare of its
// weight. Then
//   x kOnlyPlaceFactor when the matched words are all stop, generic,
//         distinguishing, numbers, places of both or regions
//         (NameContext::regions), and a name has a word of its own (then
//         no place word counts nothing),
//   x 0.9 when an acronym took part, x 0.8 more for one in another order,
//   x NameContext::reorder_factor (0.6 unless the caller knows better)
//         when the matched words come in another order (Washington Univ,
//         Univ Washington name two universities as often as one),
//   x kGenericSwapFactor when what both names lack of the other is
//         generic words only (Fdn Floresta Trop, Inst Floresta Trop),
//   x 0.5 when both names have other words the other lacks (Univ Calif
//         Berkeley, Univ Calif Irvine), x 0.3 when one of them is a
//         distinguishing word that is not a number,
//   x 0.4 when only one has words the other lacks and one of them is
//         distinguishing or a number (Univ Sydney, Univ Sydney Technol;
//         Univ Montpellier, Univ Montpellier 3).
// Names whose words, joined, are the same letters have s = 1 (Univ Penn,
// Univpenn); so do names of the same words that differ only in what the
// words leave out (North-West Univ, North West Univ; Acme GmbH, Acme).
#ifndef AFFILNET_REPORT_NAMES_VARIANT_NAMES_H_
#define AFFILNET_REPORT_NAMES_VARIANT_NAMES_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace report {

inline constexpr std::size_t kMaxWords = 32;

struct NameWord {
  std::string text;          // lower case, accents removed
  std::string key;           // text with umlaut spellings and city names folded
  std::size_t key_hash = 0;  // of key: unequal hashes, unequal keys
  bool digits = false;
  bool stop = false;  // of, de, the, ...: left out of initials
  // What kind of word it is, looked up once (variant_names.cc's tables):
  bool generic = false;         // Univ, Inst, Coll, ...
  bool distinguishing = false;  // Technol, Med, State, ...
  bool kind = false;  // of those, a kind or level of body: State, Fed, Med
  bool site = false;  // Campus, Main
  bool known_acronym = false;  // a word of the table of known acronyms
};

std::vector<NameWord> NameWords(std::string_view raw);

inline bool SameKey(const NameWord& a, const NameWord& b) {
  return a.key_hash == b.key_hash && a.key == b.key;
}

// What made two names alike or apart; the report lists them in this order.
enum Evidence : unsigned {
  kSameWords = 1u << 0,  // the words alike, the names apart in punctuation
  kSameLetters = 1u << 1,
  kOtherSpelling = 1u << 2,
  kAbbreviation = 1u << 3,
  kAcronym = 1u << 4,
  kReordered = 1u << 5,
  kExtraWords = 1u << 6,
  kDistinguishingWord = 1u << 7,
  kDifferentWords = 1u << 8,
  kOneAuthorAtBoth = 1u << 9,  // set by the variant search (variants.h)
  kNumberForms = 1u << 10,     // one number written two ways (6, VI, 6th)
  kInitial = 1u << 11,         // J / Joseph
  kShortSlip = 1u << 12,       // Sate / State (NameContext::allow_slips)
  kAcronymOtherOrder = 1u << 13,
  kKnownAcronym = 1u << 14,
  kAddedPlace = 1u << 15,   // a city, country, campus or own acronym word
  kGenericWord = 1u << 16,  // Univ, Inst, Coll, Res, Ctr, Sch, Fdn, ...
  // Set by the variant search (variants.h):
  kSameCity = 1u << 17,
  kOtherCity = 1u << 18,
  kOneAuthorOneCity = 1u << 19,
  kSameC3 = 1u << 20,          // the same C3 organisations (variants.h)
  kOtherC3 = 1u << 21,         // no C3 organisation in common
  kWithinC3 = 1u << 22,        // one's C3 organisations among the other's
  kUnitOfBody = 1u << 23,      // Csic, Ipna Csic (variants.h)
  kSamePostalCode = 1u << 24,  // variants.h
};

// Words of this many letters or more may be two edits apart (Desenvolviemto,
// Desenvolvimento) where slips count (NameContext::allow_slips).
inline constexpr std::size_t kTwoEditsLetters = 10;

// A generic word left out weighs this share of its weight.
inline constexpr double kGenericShare = 0.25;
// The factor when each name has generic words the other lacks, and no
// other words of its own.
inline constexpr double kGenericSwapFactor = 0.9;
// The factor when the matched words are only generic words and words of
// the city both are in, and a name has words of its own.
inline constexpr double kOnlyPlaceFactor = 0.3;

// What the caller knows of the two names beyond their words.
struct NameContext {
  // Keys of the words of each name's cities and country: a word of the
  // places of both that only one name has counts nothing.
  std::span<const std::string> places_a, places_b;
  // Keys of the words of the country of both (Czech, Republic): when the
  // names both hold one, another that only one has (or its first letters,
  // 4 or more: Republ) counts nothing (Czech Acad Sci, Acad Sci Czech
  // Republ).
  std::span<const std::string> country;
  // Keys of the words of regions (states, provinces), sorted: such a word
  // is no word of a name's own (Zhejiang Lab, Zhejiang Univ share none).
  std::span<const std::string> regions;
  // Whether one edit in words of 4 to 6 letters matches them.
  bool allow_slips = false;
  // The factor for the matched words in another order.
  double reorder_factor = 0.6;
};

// "same letters", "other spelling", ... for each bit set, in bit order.
std::vector<std::string_view> EvidenceNames(unsigned evidence);

struct NameLikeness {
  double similarity = 0;  // 0 to 1
  double unordered = 0;   // before the factor for another order
  // When only one name has further words: whether they come after the
  // words both have (or are one short word before them).
  bool appended = false;
  // Whether a matched word is a name's own: not a stop, generic,
  // distinguishing or number word nor a word of the places of both.
  bool core = false;
  // Whether a number or a word of a kind of body (NameWord::kind) is
  // among the words only one name has.
  bool extra_number = false, extra_kind = false;
  // Whether a word of kAddedPlace was other than the name's own acronym
  // (the initials of its other words).
  bool added_not_acronym = false;
  unsigned evidence = 0;
  // When an acronym took part: the acronym's word text and which name
  // holds it (0 the first, 1 the second).
  std::string acronym;
  int acronym_in = -1;
};

// `weight_a[i]` is the weight of a[i]; likewise for b.
NameLikeness CompareNames(std::span<const NameWord> a,
                          std::span<const double> weight_a,
                          std::span<const NameWord> b,
                          std::span<const double> weight_b,
                          const NameContext& context = {});

// The word keys of the names that a known acronym (a table in
// variant_names.cc: Suny, Va, Cnrs, Csic, Infn, ...) stands for; empty for
// any other word.
std::vector<std::string_view> KnownAcronymWords(std::string_view key);

// Whether words[i] stands for other words of its own name: their initials
// (Univ Estado Rio De Janeiro Uerj), a known acronym whose words the name
// holds, or a short first word before 3 words or more (Gfz German Res Ctr
// Geosci).
bool StandsForOwnName(std::span<const NameWord> words, std::size_t i);

// Document frequencies of word keys over a set of names.
class WordWeights {
 public:
  void Count(std::span<const NameWord> words);  // one name
  double Of(std::string_view key) const;
  std::vector<double> Of(std::span<const NameWord> words) const;

 private:
  std::unordered_map<std::string, std::size_t> names_with_;
  std::size_t names_ = 0;
};

}  // namespace report

#endif  // AFFILNET_REPORT_NAMES_VARIANT_NAMES_H_
