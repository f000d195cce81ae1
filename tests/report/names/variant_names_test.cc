#include "report/names/variant_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/names/variants.h"

namespace report {
namespace {

std::vector<std::string> Texts(const std::vector<NameWord>& words) {
  std::vector<std::string> out;
  for (const NameWord& w : words) out.push_back(w.text);
  return out;
}

std::vector<std::string> Keys(const std::vector<NameWord>& words) {
  std::vector<std::string> out;
  for (const NameWord& w : words) out.push_back(w.key);
  return out;
}

TEST(NameWords, CutsFoldsAndDropsLegalForms) {
  struct Case {
    std::string raw;
    std::vector<std::string> texts, keys;
  };
  const Case kCases[] = {
      {"UNIV. PARIS-SUD 11", {"univ", "paris", "sud", "11"}, {}},
      {"Umr5119 Cnrs", {"umr", "5119", "cnrs"}, {}},
      // Accents go (UTF-8), umlaut spellings and city names fold in keys.
      {"Technische Universit\xC3\xA4t M\xC3\xBCnchen",
       {"technische", "universitat", "munchen"},
       {"technische", "univ", "munchen"}},
      // Words of other languages take the key of the English word.
      {"Vrije Univ Amsterdam",
       {"vrije", "univ", "amsterdam"},
       {"free", "univ", "amsterdam"}},
      {"Forsch Inst Senckenberg",
       {"forsch", "inst", "senckenberg"},
       {"res", "inst", "senckenberg"}},
      {"Free Univ Bozen",
       {"free", "univ", "bozen"},
       {"free", "univ", "bolzano"}},
      {"Tech Univ Muenchen",
       {"tech", "univ", "muenchen"},
       {"tech", "univ", "munchen"}},
      {"Tech Univ Munich",
       {"tech", "univ", "munich"},
       {"tech", "univ", "munchen"}},
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA Univ \xC3\x86rhus",
       {"lodz", "univ", "aerhus"},
       {"lodz", "univ", "arhus"}},
      // A sign of U+0080..U+00BF separates; a byte that is not UTF-8 is a
      // letter as it is.
      {"A\xC2\xA0"
       "B M\xFC"
       "nster",
       {"a", "b", "m\xFCnster"},
       {}},
      // Legal forms go after the first word only.
      {"Acme GmbH & Co KG", {"acme"}, {}},
      {"Co Op Inc", {"co", "op"}, {}},
      {"", {}, {}},
      {" ,;.", {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.raw);
    const std::vector<NameWord> words = NameWords(c.raw);
    EXPECT_EQ(Texts(words), c.texts);
    EXPECT_EQ(Keys(words), c.keys.empty() ? c.texts : c.keys);
  }
  EXPECT_EQ(NameWords(std::string(200, 'a') + std::string(100, ' ') +
                      std::string(40, 'x'))
                .size(),
            2u);
  std::string many;
  for (int i = 0; i < 50; ++i) many += "w ";
  EXPECT_EQ(NameWords(many).size(), kMaxWords);
  EXPECT_TRUE(NameWords("Inst Of Zool")[1].stop);
  EXPECT_TRUE(NameWords("7 Univ")[0].digits);
}

TEST(WordWeights, RareWordsWeighMore) {
  WordWeights weights;
  for (const char* name : {"Univ A", "Univ B", "Univ C", "Inst C"}) {
    weights.Count(NameWords(name));
  }
  EXPECT_DOUBLE_EQ(weights.Of("univ"), std::log(5.0 / 3.5));
  EXPECT_DOUBLE_EQ(weights.Of("a"), std::log(5.0 / 1.5));
  EXPECT_DOUBLE_EQ(weights.Of("unseen"), std::log(5.0 / 0.5));
  WordWeights once;
  once.Count(NameWords("Univ Univ"));  // a word counts once a name
  EXPECT_DOUBLE_EQ(once.Of("univ"), std::log(2.0 / 1.5));
}

// Names of a realistic run, so that the weights are those of a search:
// "Univ" and "Inst" common, place names rare.
const char* const kBackground[] = {"Univ Oxford",
                                   "Univ Cambridge",
                                   "Univ Calif Davis",
                                   "Univ Calif Los Angeles",
                                   "Univ Toronto",
                                   "Univ Michigan",
                                   "Harvard Univ",
                                   "Stanford Univ",
                                   "Inst Pasteur",
                                   "Chinese Acad Sci",
                                   "Max Planck Inst Biochem",
                                   "Natl Inst Hlth",
                                   "Univ Melbourne",
                                   "Univ Tokyo",
                                   "Kyoto Univ",
                                   "Univ Zurich",
                                   "Univ Paris 11",
                                   "Karolinska Inst",
                                   "Univ Copenhagen",
                                   "Lund Univ",
                                   "Univ Sao Paulo",
                                   "Univ Helsinki",
                                   "Seoul Natl Univ",
                                   "Peking Univ"};

struct Judged {
  NameLikeness likeness;
  std::string evidence;
};

Judged Judge(const std::string& a, const std::string& b) {
  WordWeights weights;
  for (const char* name : kBackground) weights.Count(NameWords(name));
  const std::vector<NameWord> wa = NameWords(a), wb = NameWords(b);
  weights.Count(wa);
  weights.Count(wb);
  Judged out;
  out.likeness = CompareNames(wa, weights.Of(wa), wb, weights.Of(wb));
  for (std::string_view e : EvidenceNames(out.likeness.evidence)) {
    if (!out.evidence.empty()) out.evidence += ", ";
    out.evidence += e;
  }
  return out;
}

// Each pair by its names alone (same country, no shared author): whether
// it is a candidate (similarity of kMinConfidence or more), and why.
TEST(CompareNames, NamePairsBothSidesOfEveryRule) {
  struct Case {
    std::string a, b;
    bool candidate;
    std::string evidence;
  };
  const Case kCases[] = {
      // The variants users complain of.
      {"Univ Penn", "Univ Pennsylvania", true, "abbreviation"},
      {"Massachusetts Inst Technol", "MIT", true, "acronym"},
      {"Tech Univ Munich", "Tech Univ Muenchen", true, "other spelling"},
      {"Tech Univ Munchen", "Technische Univ M\xC3\xBCnchen", true,
       "abbreviation"},
      {"Univ Gottingen", "Univ Goettingen", true, "other spelling"},
      // Words joined, or only punctuation and legal forms apart.
      {"Univ Penn", "Univpenn", true, "same letters"},
      {"North-West Univ", "North West Univ", true, "same words"},
      {"Acme Solar GmbH", "Acme Solar", true, "same words"},
      // Abbreviation: 4 letters or more begin the longer word...
      {"Univ Calif", "Univ California", true, "abbreviation"},
      {"Univ Sci", "Univ Science", false,
       "extra distinguishing word, different words"},
      // ...or a long common beginning, when the lengths differ.
      {"Univ Autonoma Madrid", "Univ Autonomous Madrid", true, "abbreviation"},
      {"Unipar", "Unipam", false, ""},
      // Compass letters.
      {"Middle E Tech Univ", "Middle East Tech Univ", true, "abbreviation"},
      {"N Estonia Med Ctr", "North Estonia Med Ctr", true, "abbreviation"},
      {"S Univ", "Sussex Univ", false, "different words"},
      // Spelling: one edit in words of 7 letters or more.
      {"Radboud Univ Nijmegan", "Radboud Univ Nijmegen", true,
       "other spelling"},
      {"Henan Univ", "Hunan Univ", false, "different words"},
      {"Northeastern Univ", "Northwestern Univ", false, "different words"},
      // Acronyms: 3 letters alone, 2 beside other words, stop words out.
      {"Ucl", "Univ Coll London", true, "acronym"},
      {"Inpa", "Inst Nacl de Pesquisas da Amazonia", true, "acronym"},
      {"Tu Ilmenau", "Tech Univ Ilmenau", true, "acronym"},
      {"Uf", "Univ Florida", false, ""},
      {"Mit", "Michigan Inst", false, ""},
      // Order: the same words reordered are not enough alone.
      {"Washington Univ", "Univ Washington", false, "reordered"},
      {"Stellenbosch Univ", "Univ Stellenbosch", false, "reordered"},
      // Near misses.
      {"Univ Calif Berkeley", "Univ Calif Irvine", false, "different words"},
      {"Univ Sydney", "Univ Sydney Technol", false,
       "extra distinguishing word"},
      {"Shandong Univ", "Shandong Normal Univ", false,
       "extra distinguishing word"},
      {"Chinese Acad Sci", "Chinese Acad Med Sci", false,
       "extra distinguishing word"},
      {"Univ Montpellier", "Univ Montpellier 3", false,
       "extra distinguishing word"},
      {"Univ Paris 06", "Univ Paris 07", false, "different words"},
      {"Tongji Univ", "Shanghai Jiao Tong Univ", false,
       "abbreviation, extra words"},
      // A campus or unit name run in: alike, but not enough alone.
      {"Univ Wisconsin", "Univ Wisconsin Madison", false, "extra words"},
      {"Estac Biol Donana", "Estac Biol Donana Csic", true, "extra words"},
      {"Univ Oxford", "Karolinska Inst", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    const Judged j = Judge(c.a, c.b);
    EXPECT_EQ(j.likeness.similarity >= kMinConfidence, c.candidate)
        << j.likeness.similarity;
    EXPECT_EQ(j.evidence, c.evidence);
    // The rule does not depend on which name comes first.
    const Judged back = Judge(c.b, c.a);
    EXPECT_NEAR(back.likeness.similarity, j.likeness.similarity, 1e-12);
  }
}

// Where slips count (the same city, shared authors): one edit in a word of
// 4 to 6 letters, two in a word of kTwoEditsLetters or more; never three.
TEST(CompareNames, SlipsCountOnlyWhereAllowed) {
  struct Case {
    std::string a, b;
    unsigned slip;  // the evidence where slips count; 0: none
  };
  const Case kCases[] = {
      {"Sate Univ Campinas", "State Univ Campinas", kShortSlip},
      {"Inst Desenvolviemto Sustentavel Mamiraua",
       "Inst Desenvolvimento Sustentavel Mamiraua", kOtherSpelling},
      {"Inst Desenvolvemto Sustentavel Mamiraua",
       "Inst Desenvolvimento Sustentavel Mamiraua", 0},  // three edits
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.a);
    WordWeights weights;
    const std::vector<NameWord> wa = NameWords(c.a), wb = NameWords(c.b);
    weights.Count(wa);
    weights.Count(wb);
    NameContext slips;
    slips.allow_slips = true;
    const unsigned kinds = kShortSlip | kOtherSpelling;
    EXPECT_EQ(
        CompareNames(wa, weights.Of(wa), wb, weights.Of(wb), slips).evidence &
            kinds,
        c.slip);
    EXPECT_EQ(
        CompareNames(wa, weights.Of(wa), wb, weights.Of(wb)).evidence & kinds,
        0u);
  }
}

TEST(CompareNames, FiguresOfTheRule) {
  // All words alike, in order: 1; an acronym: 0.9; the same words in
  // another order: 0.6.
  EXPECT_DOUBLE_EQ(Judge("Univ Penn", "Univ Pennsylvania").likeness.similarity,
                   1);
  const Judged mit = Judge("MIT", "Massachusetts Inst Technol");
  EXPECT_DOUBLE_EQ(mit.likeness.similarity, 0.9);
  EXPECT_EQ(mit.likeness.acronym, "mit");
  EXPECT_EQ(mit.likeness.acronym_in, 0);
  EXPECT_EQ(Judge("Univ Coll London", "Ucl").likeness.acronym_in, 1);
  EXPECT_DOUBLE_EQ(Judge("Lund Univ", "Univ Lund").likeness.similarity, 0.6);
  // M / (M + U) with the weights of the words, then x 0.5 for different
  // words on both sides.
  WordWeights weights;
  weights.Count(NameWords("A B C"));
  weights.Count(NameWords("A B D"));
  const auto x = NameWords("A B C"), y = NameWords("A B D");
  const double a = weights.Of("a"), c = weights.Of("c");
  EXPECT_DOUBLE_EQ(CompareNames(x, weights.Of(x), y, weights.Of(y)).similarity,
                   0.5 * (2 * a) / (2 * a + 2 * c));
  // No word alike: 0, no evidence; an empty name: 0.
  EXPECT_EQ(Judge("Univ Oxford", "Karolinska Inst").likeness.evidence, 0u);
  EXPECT_DOUBLE_EQ(Judge("", "Univ Oxford").likeness.similarity, 0);
}

}  // namespace
}  // namespace report
