// The search for names that may be variants of one institution, written
// as variants.txt (thesaurus.h reads it back) and shown on the page with a
// tick box each (variants_page.h). This comment is the one description of
// the rule; the constants below are its weights.
//
// Each institution vertex is judged by the raw form most of its addresses
// carry (ties: the raw form first in byte order) and its country
// (vertex_profile.h); vertices without a name (addresses with no comma)
// take no part. Only vertices of one country are compared, and only when
// they share (blocking, so that names are never compared all with all):
//   - a word of 3 letters or more: the first 4 letters of its key, unless
//     more than kMaxBlock names of the country share them; for a known
//     acronym (variant_names.h) also the words it stands for;
//   - the same letters when their words are joined;
//   - an acronym: a word of one is the initials of a run of words of the
//     other from its first word (up to kMaxAcronym letters), or from its
//     second or third, or in another order (up to 6 letters);
//   - an author (below).
//
// Evidence from the names: the similarity s of variant_names.h (words
// matched exactly, by abbreviation, spelling, number form, initial,
// acronym or the table of known acronyms; generic words weighing
// kGenericShare; distinguishing words against). An acronym that is a
// whole name and fits several names of the country counts for each in
// proportion to its addresses (Unc: Univ Nacl Cordoba, 22 addresses,
// before Univ Nacl Comahue, 4).
//
// Evidence from the cities (address_city.h): the same city when the main
// cities are equal or the main city of one holds 1 / kSameCityShare of the
// other's addresses; other cities when both have cities and share none.
//   - the same words in another order: x kReorderSameCity in the same city,
//     x kReorderOtherCity in other cities, x kReorderNoCity without cities
//     (Univ Washington, Seattle, and Washington Univ, St Louis);
//   - other cities: s x kOtherCityFactor, or x kOneNameOtherCityFactor
//     when the names are one in other spelling (the same words or letters
//     and nothing else: Agresearch, Agresearch Ltd; Da Yeh Univ, Dayeh
//     Univ) or one adds its own acronym (Forest Res Inst Malaysia Frim), a
//     body with sites in several cities;
//   - the same city: s of kSameCityFloor or more gains kSameCityPull of its
//     gap to 1; and when all words of one name are in the other, the rest
//     not distinguishing and after them (or one word of up to 6 letters
//     before them, in order), s is at least kContainedSameCity (Field
//     Museum, Field Museum Nat Hist); and kContainedFieldSameCity when
//     the rest is distinguishing but names a field, not a kind of body
//     (Fed, State, Med: variant_names.h) nor a number, and the names share
//     a word of their own, neither generic, distinguishing, a number nor a
//     place (Alexander Von Humboldt Inst, Alexander Von Humboldt Biol Res
//     Inst);
//   - a word of the main city or the country of both names that only one
//     has counts nothing (Adam Mickiewicz Univ Poznan), but s x
//     kCutNameFactor when a third name of the country holds all the words
//     of the shorter too (Univ Calif; Univ Calif Los Angeles, Univ Calif
//     Davis: a cut name of any of them), and unless the names
//     share nothing but generic, distinguishing and such place words: then
//     they are two bodies of one city and s x kOnlyPlaceFactor (Nankai
//     Univ, Tianjin Univ);
//   - the same postal code (address_city.h; precise, kPostalCodeLetters,
//     the main code of one a code of a fair share of the other's
//     addresses, as for cities), the names alike at all, no number in one
//     only (Aix Marseille Univ, Univ Aix Marseille 3) and no body's name
//     in one only (Cirad Sao Paulo Univ, Univ Sao Paulo): s gains
//     kSamePostalCodePull of its gap to 1 (Univ Fed Rio Grande, Univ Rio
//     Grande, both at 96201900);
//   - one edit in a word of 4 to 6 letters (Sate, State), or two in a
//     word of kTwoEditsLetters or more (Desenvolviemto, Desenvolvimento),
//     match only in the same city or beside shared authors.
//
// Evidence from the C3 lines (record_c3.h), where the records carry them.
// A node's own organisations are those in every one of its records that
// name any; its organisations are all that any of them name.
//   - the same own organisations, and no record that holds both names
//     (which would explain them): s of kC3Floor or more gains kC3Pull of
//     its gap to 1;
//   - else the own organisations of one, from 2 records or more, all
//     among the other's own (a unit of the body, or the body's name in
//     one paper beside others), no record holding both: s of kC3Floor or
//     more gains kC3WithinPull of its gap;
//   - no organisation in common, each name seen in 2 C3 records or more
//     (a misspelt address may get no organisation of its own):
//     s x kOtherC3Factor.
//
// A body and its unit: when the name of one is a single word (no generic,
// distinguishing or place word: Csic, Cnrs, Inpa) that the other holds,
// and no other word of the other names another body of the country (a
// one-word name of the country or a known acronym: Imedea Csic Uib, Cnrs
// Ups are joint units) or a hospital (Hosp, Clin), s is at least
// kUnitOfBodyLikeness, before the C3 evidence; the target is the body. So
// is s (the target by the order below) when one name is the other (of 2
// words or more, one its own: not generic, distinguishing, a number or a
// place) with the name of one body added (Climate Adaptat Flagship, Csiro
// Climate Adaptat Flagship).
//
// Evidence from the authors: a full name (af, folded) that the address
// lines of both vertices name (a person who wrote under both names). Its
// weight is 1 / ((k - 1) * sqrt(m)): k the institutions the name is seen
// at (a name at exactly these two weighs most), m the distinct full names
// with its surname in the runs. A name seen at more than kMaxAuthorSpread
// institutions is left out. W is the sum over the shared names. When one
// author names both vertices in one record: in one city, when the names
// share a word of their own (not generic, distinguishing, a number, a
// place or a region), the first such of one name (Cornell Lab Ornithol,
// Cornell Univ), neither names a hospital (Hosp, Clin) and no word of a
// kind of body (Med, Natl) is in one only, s is at least
// kOneCityOwnWordLikeness; then, the
// names alike (s of kMinConfidence or more), W gains kOneCityAuthorWeight
// (one body under two names); in one city with names unlike, the authors
// count nothing; else (two affiliations) the authors count nothing and s
// is halved.
//
// Confidence: s + (1 - 2^-W). A pair is a candidate when its confidence
// is kMinConfidence or more. The target is the fuller name: never an
// acronym alone that stands for the other, nor a unit's name (Sch, Dept,
// Fac, Div, Unit, Grp, Sect first) when the other is not one; else the
// name that holds no body's name beside other words (Csiro Entomol, the
// name of a unit, below Commonwealth Sci Ind Res Org), then the name with
// more addresses, then the one first in byte order. Each
// variant keeps only its most confident target (ties: the better target
// by that order).
//
// To the end: candidates of kTickConfidence or more are merged, and the
// search runs again on the merged groups (each compared by its names with
// the most addresses, up to 6; the pairs of two groups that did not change
// are not judged again), until a round merges nothing or after 8 rounds.
// The result holds one line per vertex: each merged vertex with the final
// name of its group (the confidence of a chain is that of its weakest
// link), and each group's best candidate below kTickConfidence, from the
// group's name to the final name of its target (unless it would close a
// circle). Candidates come most confident first, then by the addresses of
// both, then by variant. The pairs of a large round are judged on several
// threads; the links are kept in the order of one, so the result is the
// same on any machine.
#ifndef AFFILNET_REPORT_NAMES_VARIANTS_H_
#define AFFILNET_REPORT_NAMES_VARIANTS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "report/counting/networks.h"
#include "report/names/vertex_profile.h"
#include "report/runs/corpus.h"

namespace report {

inline constexpr double kMinConfidence = 0.7;
// Candidates of this confidence or more are merged for the next round and
// ticked on the page: on the labelled pairs of tests/data/variant_pairs.tsv
// 95 % of them are right.
inline constexpr double kTickConfidence = 0.85;
// City evidence: the factor for the same words in another order, by what
// the cities say; the factor for other cities; and, for the same city,
// how much of the gap to 1 a likeness of kSameCityFloor or more gains.
inline constexpr double kReorderSameCity = 1.0;
inline constexpr double kReorderNoCity = 0.6;
inline constexpr double kReorderOtherCity = 0.3;
inline constexpr double kOtherCityFactor = 0.75;
inline constexpr double kOneNameOtherCityFactor = 0.9;
// The same city: the main cities are equal, or the main city of one holds
// 1 / kSameCityShare of the other's addresses or more.
inline constexpr std::uint64_t kSameCityShare = 4;
inline constexpr double kSameCityFloor = 0.4;
inline constexpr double kSameCityPull = 0.3;
// The same postal code: codes of kPostalCodeLetters or more with a letter,
// one more of digits only (a street or a campus, not a district: OX13PS,
// 96201900), compared like the cities.
inline constexpr std::size_t kPostalCodeLetters = 6;
inline constexpr double kSamePostalCodePull = 0.85;
// The likeness of a name whose words all are in the other (the other's
// further words not distinguishing, variant_names.h), in the same city.
inline constexpr double kContainedSameCity = 0.9;
// The factor for a name that the other holds with a place added, when a
// third name of the country holds it too: it may be a cut name of either.
inline constexpr double kCutNameFactor = 0.5;
// The same when the further words are distinguishing and the names share
// a word of their own (not generic, distinguishing, a number or a place).
inline constexpr double kContainedFieldSameCity = 0.85;
// The author weight that one author naming both, in one city, in one
// record adds when the names are alike (kMinConfidence or more); when they
// are not, the authors count nothing.
inline constexpr double kOneCityAuthorWeight = 0.5;
inline constexpr double kOneCityOwnWordLikeness = 0.7;
// C3 evidence: the pull of the same own organisations, from a likeness of
// kC3Floor or more, and the factor for organisations all apart.
inline constexpr double kUnitOfBodyLikeness = 0.9;
inline constexpr double kC3Floor = 0.4;
inline constexpr double kC3Pull = 0.5;
inline constexpr double kC3WithinPull = 0.5;
inline constexpr double kOtherC3Factor = 0.75;
inline constexpr std::size_t kC3Examples = 2;  // shown on the page
inline constexpr std::size_t kMaxBlock = 200;
inline constexpr std::size_t kMaxAuthorSpread = 20;
inline constexpr std::size_t kAuthorExamples = 3;

struct VariantInput {
  const Corpus* corpus = nullptr;
  const Numbering* institutions = nullptr;  // numbering of corpus names
  const Numbering* countries = nullptr;     // optional: for country words
  const VertexProfile* profile = nullptr;
};

struct Variant {
  std::uint32_t variant = 0;  // institution vertices
  std::uint32_t target = 0;
  double confidence = 0;
  double similarity = 0;  // s, after the acronym and author rules
  unsigned evidence = 0;  // Evidence bits of variant_names.h
  std::int64_t shared_authors = 0;
  double author_weight = 0;  // W
  // Up to kAuthorExamples shared names (author ids), heaviest first.
  std::vector<std::uint32_t> examples;
  // The main city of each ("variant's / target's"; "?" for none).
  std::string cities;
  // The own C3 organisations of each, the same way; empty when neither
  // record names any.
  std::string c3;
};

std::vector<Variant> FindVariants(const VariantInput& input);

}  // namespace report

#endif  // AFFILNET_REPORT_NAMES_VARIANTS_H_
