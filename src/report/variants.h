// The search for names that may be variants of one institution, written
// as variants.txt (thesaurus.h reads it back) and shown on the page.
//
// Each institution vertex is judged by the raw form most of its addresses
// carry (ties: the raw form first in byte order) and its country
// (vertex_profile.h); vertices without a name (addresses with no comma)
// take no part. Two vertices of one country are compared when they share
// (blocking, so that names are never compared all with all):
//   - a word of 3 letters or more: the first 4 letters of its key, unless
//     more than kMaxBlock names of the country share them (a word that
//     common tells nothing);
//   - the same letters when their words are joined;
//   - an acronym: a word of one is the initials of the first words of the
//     other;
//   - an author (below).
//
// Evidence from the names: the similarity s of variant_names.h. An acronym
// that is a whole name and fits several names of the country counts for
// each in proportion to its addresses (Unc: Univ Nacl Cordoba, 22
// addresses, before Univ Nacl Comahue, 4).
//
// Evidence from the authors: a full name (af, folded) that the address
// lines of both vertices name (a person who wrote under both names). Its
// weight is 1 / ((k - 1) * sqrt(m)): k the
// institutions the name is seen at (a name at exactly these two weighs
// most), m the distinct full names with its surname in the runs (a
// surname many people carry makes the full name less telling). A name
// seen at more than kMaxAuthorSpread institutions is left out. W is the
// sum over the shared names.
//
// When one author names both vertices in one record, that author gave two
// affiliations, which a variant of one name hardly is: then the authors
// count nothing and s is halved.
//
// Confidence: s + (1 - 2^-W). A pair is a candidate when its confidence
// is kMinConfidence or more: names alike enough (s >= 0.7), or two rare
// authors or so without any likeness of names, or a mix. The name with
// more addresses is the target (ties: the one first in byte order); each
// variant keeps only its most confident target (ties: the target with more
// addresses, then first in byte order). Candidates come most confident
// first, then by the addresses of both, then by variant.
#ifndef AFFILNET_REPORT_VARIANTS_H_
#define AFFILNET_REPORT_VARIANTS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "report/corpus.h"
#include "report/networks.h"
#include "report/vertex_profile.h"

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
// The same city: the main cities are equal, or the main city of one holds
// 1 / kSameCityShare of the other's addresses or more.
inline constexpr std::uint64_t kSameCityShare = 4;
inline constexpr double kSameCityFloor = 0.4;
inline constexpr double kSameCityPull = 0.3;
// The likeness of a name whose words all are in the other (the other's
// further words not distinguishing, variant_names.h), in the same city.
inline constexpr double kContainedSameCity = 0.9;
// The author weight that one author naming both, in one city, in one
// record adds when the names are alike (kMinConfidence or more); when they
// are not, the authors count nothing.
inline constexpr double kOneCityAuthorWeight = 0.5;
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
};

std::vector<Variant> FindVariants(const VariantInput& input);

}  // namespace report

#endif  // AFFILNET_REPORT_VARIANTS_H_
