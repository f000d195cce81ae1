/*
 * Tests how MergeNames renames the institutions of an in-memory corpus by thesaurus lines, and
 * what it reports when it cannot. The fixture builds a small corpus, Merge numbers the given pairs
 * and applies them to that corpus in place, and Names reads the outcome back address by address.
 * Since the corpus is changed in place, a second Merge in one test starts from what the first one
 * left. The last test compares networks: pair counts taken before the merge and renamed by hand
 * must equal those counted after it.
 */
#include "report/names/name_merge.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "report/base/report_errors.h"
#include "report/corpus_builder.h"
#include "report/counting/networks.h"

namespace report {
namespace {

class NameMerge : public ::testing::Test {
 protected:
  // Gives six addresses, which the tests index in this order: 0 UnivPenn, 1 UnivPennsylvania, 2
  // Mit, 3 MassachusettsInstTechnol, 4 Univpenn, 5 UnivOxford. "Univ Penn" and "UNIVPENN" stay two
  // names because the normalised forms differ in case.
  void SetUp() override {
    AddRecord(&c_, {{"Univ Penn"}, {"Univ Pennsylvania"}, {"MIT"}});
    AddRecord(&c_, {{"Massachusetts Inst Technol"}, {"UNIVPENN"}});
    AddRecord(&c_, {{"Univ Oxford", "England"}});
  }

  // Merges by `lines` (label, replacement) numbered from 1; returns the
  // error, or "" with the warnings in warnings_.
  std::string Merge(
      const std::vector<std::pair<std::string, std::string>>& lines) {
    std::vector<ThesaurusLine> thesaurus;
    for (const auto& [label, replacement] : lines) {
      thesaurus.push_back({thesaurus.size() + 1, label, replacement});
    }
    // Without this, warnings of an earlier call in the same test would be taken for those of this
    // one.
    warnings_.clear();
    core::Status status = MergeNames(thesaurus, "t.txt", &c_, &warnings_);
    return status.ok() ? "" : errors::Describe(status.error());
  }

  // The institution of every address, in order.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (std::uint32_t id : c_.address_institution) {
      out.push_back(c_.institutions.name(id));
    }
    return out;
  }

  Corpus c_;
  std::vector<std::string> warnings_;
};

TEST_F(NameMerge, MatchesTheNormalisedFormThenTheRawForm) {
  // The third line replaces a name by itself ("univ oxford" is the raw form of UnivOxford):
  // neither a cycle nor a warning.
  ASSERT_EQ(Merge({{"UnivPenn", "UnivPennsylvania"},
                   {"massachusetts   INST technol", "Mit"},
                   {"univ oxford", "Univ Oxford"}}),
            "");
  EXPECT_TRUE(warnings_.empty());
  // "UnivPenn" is the normalised name of "Univ Penn": the raw form
  // "UNIVPENN" (name Univpenn) folds to it as well but is not meant.
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"UnivPennsylvania", "UnivPennsylvania",
                                      "Mit", "Mit", "Univpenn", "UnivOxford"}));
  // No name is left that no address has.
  EXPECT_EQ(c_.institutions.size(), 4u);
}

TEST_F(NameMerge, TheRawFormServesWhenNoNameHasTheText) {
  // Case and the run of blanks are ignored, so the label meets the raw "Univ Penn" at address 0.
  // "UNIVPENN" at address 4 has no blank and stays.
  ASSERT_EQ(Merge({{"Univ  penn", "UnivOxford"}}), "");
  EXPECT_EQ(Names()[0], "UnivOxford");
  EXPECT_EQ(Names()[4], "Univpenn");
}

TEST_F(NameMerge, ChainsResolveInAnyOrder) {
  ASSERT_EQ(Merge({{"Univpenn", "UnivPenn"},
                   {"Mit", "UnivPennsylvania"},
                   {"UnivPenn", "Mit"}}),
            "");
  EXPECT_EQ(Names(),
            (std::vector<std::string>{
                "UnivPennsylvania", "UnivPennsylvania", "UnivPennsylvania",
                "MassachusettsInstTechnol", "UnivPennsylvania", "UnivOxford"}));
}

TEST_F(NameMerge, ACycleIsAnErrorThatNamesIt) {
  const std::vector<std::string> before = Names();
  EXPECT_EQ(Merge({{"UnivOxford", "UnivPenn"},
                   {"UnivPenn", "Mit"},
                   {"Mit", "Univ Penn"}}),
            "t.txt:2: the merges form a cycle: 'UnivPenn' -> 'Mit' -> "
            "'UnivPenn' (lines 2, 3)");
  // A refused merge must leave every address with the name it had.
  EXPECT_EQ(Names(), before);
}

// "<prefix><i>", built so that GCC 12 sees no overlap in it.
std::string Numbered(const char* prefix, int i) {
  std::string name = prefix;
  name += std::to_string(i);
  return name;
}

TEST_F(NameMerge, ALongCycleIsToldByItsFirstNamesAndItsSize) {
  std::vector<std::pair<std::string, std::string>> lines;
  constexpr int kMembers = 50000;
  for (int i = 0; i < kMembers; ++i) {
    // The modulo sends the last name, N49999, back to N0. None of these names is in the corpus, so
    // a cycle is an error even among unknown names.
    lines.emplace_back(Numbered("N", i), Numbered("N", (i + 1) % kMembers));
  }
  const std::string error = Merge(lines);
  // Ten names and ten lines are spelled out, and the remaining 50000 - 10 = 49990 lines are only
  // counted.
  EXPECT_EQ(error,
            "t.txt:1: the merges form a cycle of 50000 names: 'N0' -> 'N1' -> "
            "'N2' -> 'N3' -> 'N4' -> 'N5' -> 'N6' -> 'N7' -> 'N8' -> 'N9' -> "
            "... -> 'N0' (lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 49990 "
            "more)");
}

TEST(NameMergeChain, AChainOfAHundredThousandMergesEndsInItsLastName) {
  // A chain walked again from each of its names would take minutes.
  Corpus corpus;
  constexpr int kNames = 99999;
  std::vector<ThesaurusLine> lines;
  for (int i = 0; i < kNames; ++i) {
    AddRecord(&corpus, {{Numbered("Inst", i)}});
    // Each line needs the name before it, so 99999 names give 99998 merges, from Inst0 -> Inst1 to
    // Inst99997 -> Inst99998.
    if (i > 0) {
      lines.push_back(
          {lines.size() + 1, Numbered("Inst", i - 1), Numbered("Inst", i)});
    }
  }
  std::vector<std::string> warnings;
  ASSERT_TRUE(MergeNames(lines, "t.txt", &corpus, &warnings).ok());
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(corpus.institutions.size(), 1u);
  EXPECT_EQ(corpus.institutions.name(0), "Inst99998");
}

TEST_F(NameMerge, TwoReplacementsOfOneNameAreAnError) {
  EXPECT_EQ(Merge({{"UnivPenn", "Mit"}, {"univ penn", "UnivOxford"}}),
            "t.txt:2: 'univ penn' is already replaced by 'Mit' on line 1");
  // The same replacement twice is no conflict.
  EXPECT_EQ(Merge({{"UnivPenn", "Mit"}, {"univ penn", "MIT"}}), "");
}

TEST_F(NameMerge, UnknownNamesAreWarningsWithTheirLine) {
  ASSERT_EQ(Merge({{"Nowhere", "UnivPenn"},
                   {"UnivPenn", "University of Pennsylvania"},
                   {"UnivPennsylvania", "University of Pennsylvania"},
                   {"University of Pennsylvania", "Penn"}}),
            "");
  EXPECT_EQ(warnings_,
            (std::vector<std::string>{
                "t.txt:1: warning: 'Nowhere' names no institution of the "
                "runs; the line is passed over",
                "t.txt:2: warning: 'University of Pennsylvania' names no "
                "institution of the runs; it becomes a new name",
                "t.txt:3: warning: 'University of Pennsylvania' names no "
                "institution of the runs; it becomes a new name",
                "t.txt:4: warning: 'Penn' names no institution of the runs; "
                "it becomes a new name"}));
  EXPECT_EQ(Names()[0], "Penn");
  EXPECT_EQ(Names()[1], "Penn");
}

TEST_F(NameMerge, LongNamesMatchByTheirLabelOrWhole) {
  const std::string stem = "X" + std::string(49, 'x');  // as normalised
  // The raw name has 52 characters, the stem 50. The new record's addresses are 6 and 7, so the
  // one added after the first merge is 8.
  AddRecord(&c_, {{stem + "yz"}, {"Univ Oxford", "England"}});
  ASSERT_EQ(Merge({{stem, "UnivOxford"}}), "");
  EXPECT_EQ(Names()[6], "UnivOxford");
  AddRecord(&c_, {{stem + "yz"}});
  ASSERT_EQ(Merge({{stem + "yz", "Mit"}}), "");
  EXPECT_EQ(Names()[8], "Mit");
}

// The merged network is the unmerged one with the vertices renamed: pairs
// of merged names sum, and a pair within the merged names becomes the
// merged name's self-pair.
TEST_F(NameMerge, MergedEdgesSumAndBecomeSelfPairs) {
  AddRecord(&c_, {{"Univ Penn"},
                  {"UNIVPENN"},
                  {"Univ Pennsylvania"},
                  {"Univ Penn"},
                  {"MIT"},
                  {"Univ Oxford", "England"},
                  {"Massachusetts Inst Technol"}});
  AddRecord(&c_, {{"Univ Pennsylvania"}, {"Univ Penn"}, {"Univ Oxford"}});
  // Numbering and expected sums must be taken before Merge, which changes the names that these
  // vertices refer to.
  const Numbering before = NumberNames(c_.institutions, kInstitutionKeyWidth);
  std::map<std::pair<std::string, std::string>,
           std::pair<std::int64_t, std::int64_t>>
      expected;
  const std::map<std::string, std::string> to = {
      {"UnivPenn", "UnivPennsylvania"}, {"Univpenn", "UnivPennsylvania"}};
  auto renamed = [&](std::uint32_t v) {
    const std::string& name = c_.institutions.name(before.name_of_vertex[v]);
    return to.contains(name) ? to.at(name) : name;
  };
  for (const Edge& e : CountPairs(c_, c_.address_institution, before)) {
    const std::string low = renamed(e.low), high = renamed(e.high);
    // The key is put in byte order after renaming, so it matches the low/high order of the merged
    // network whichever end was renamed. Edges that fall on one key add up.
    auto& sum =
        expected[low < high ? std::pair(low, high) : std::pair(high, low)];
    sum.first += e.count;
    sum.second += e.millionths;
  }
  // Two lines are needed: an exact normalised match takes UnivPenn alone and leaves Univpenn.
  ASSERT_EQ(Merge({{"UnivPenn", "UnivPennsylvania"},
                   {"Univpenn", "UnivPennsylvania"}}),
            "");
  const Numbering after = NumberNames(c_.institutions, kInstitutionKeyWidth);
  std::map<std::pair<std::string, std::string>,
           std::pair<std::int64_t, std::int64_t>>
      merged;
  for (const Edge& e : CountPairs(c_, c_.address_institution, after)) {
    // Vertices are numbered in byte order: low's name sorts first.
    merged[{c_.institutions.name(after.name_of_vertex[e.low]),
            c_.institutions.name(after.name_of_vertex[e.high])}] = {
        e.count, e.millionths};
  }
  EXPECT_EQ(merged, expected);
  const auto self = std::make_pair(std::string("UnivPennsylvania"),
                                   std::string("UnivPennsylvania"));
  ASSERT_TRUE(merged.contains(self));
  // A record with k addresses of the merged name adds k * (k - 1) / 2 self-pairs: 1, 6 and 1. The
  // fixture's record with a lone UNIVPENN adds none.
  EXPECT_EQ(merged[self].first, 1 + 6 + 1);  // 2, 4 and 2 addresses
}

}  // namespace
}  // namespace report
