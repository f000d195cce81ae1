#include "report/names/variants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/corpus_builder.h"
#include "report/names/variant_names.h"

namespace report {
namespace {

class VariantSearch : public ::testing::Test {
 protected:
  void Record(const std::vector<Address>& addresses,
              const std::vector<std::string>& c3 = {}) {
    AddRecord(&c_, addresses, c3);
  }
  // `n` records of one address each.
  void Records(int n, const Address& a) {
    for (int i = 0; i < n; ++i) Record({a});
  }

  std::vector<Variant> Find() {
    institutions_ = NumberNames(c_.institutions, kInstitutionKeyWidth);
    countries_ = NumberNames(c_.countries, 0);
    profile_ = ProfileVertices(c_, institutions_, countries_);
    VariantInput in;
    in.corpus = &c_;
    in.institutions = &institutions_;
    in.profile = &profile_;
    return FindVariants(in);
  }

  std::string Name(std::uint32_t vertex) const {
    return c_.institutions.name(institutions_.name_of_vertex[vertex]);
  }
  // "Variant -> Target" for each candidate, in order.
  std::vector<std::string> Lines(const std::vector<Variant>& found) const {
    std::vector<std::string> out;
    for (const Variant& v : found) {
      out.push_back(Name(v.variant) + " -> " + Name(v.target));
    }
    return out;
  }

  Corpus c_;
  Numbering institutions_, countries_;
  VertexProfile profile_;
};

// The organisations the records' C3 lines name move one pair: the same
// own organisations raise it, one's among the other's raise it less, none
// in common lowers it, a record that holds both names tells nothing, and a
// name seen in one record only is never set apart (its C3 line may name
// only the other authors' bodies).
TEST(VariantSearchC3, OrganisationsOfTheRecordsAreEvidence) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> jena, schiller;  // C3 per record
    bool both_in_one = false;
    int direction;  // against no C3: +1 higher, 0 equal, -1 lower
    unsigned evidence;
  };
  const std::vector<std::string> fsu = {"Friedrich Schiller University"};
  const std::vector<std::string> other = {"Max Planck Society"};
  const std::vector<std::string> both = {"Friedrich Schiller University",
                                         "Max Planck Society"};
  const Case cases[] = {
      {"none", {{}, {}}, {{}, {}}, false, 0, 0},
      {"same", {fsu, fsu}, {fsu, fsu}, false, +1, kSameC3},
      {"within", {fsu, fsu}, {both, both}, false, +1, kWithinC3},
      {"apart", {other, other}, {fsu, fsu}, false, -1, kOtherC3},
      {"apart, one record", {other, {}}, {fsu, fsu}, false, 0, 0},
      {"one record of both", {fsu, fsu}, {fsu, fsu}, true, 0, 0},
  };
  double none = -1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Corpus c;
    for (const auto& c3 : k.jena) {
      AddRecord(&c,
                {{"Inst Environm Protect Res", "Italy", {}, "OZZANO EMILIA"}},
                c3);
    }
    for (const auto& c3 : k.schiller) {
      AddRecord(
          &c,
          {{"Inst Environm Protect Res Ispra", "Italy", {}, "OZZANO EMILIA"}},
          c3);
    }
    if (k.both_in_one) {
      AddRecord(
          &c,
          {{"Inst Environm Protect Res", "Italy", {}, "OZZANO EMILIA"},
           {"Inst Environm Protect Res Ispra", "Italy", {}, "OZZANO EMILIA"}},
          fsu);
    }
    const Numbering institutions =
        NumberNames(c.institutions, kInstitutionKeyWidth);
    const Numbering countries = NumberNames(c.countries, 0);
    const VertexProfile profile = ProfileVertices(c, institutions, countries);
    VariantInput in;
    in.corpus = &c;
    in.institutions = &institutions;
    in.profile = &profile;
    const std::vector<Variant> found = FindVariants(in);
    // Set apart, the pair falls below the candidates.
    if (k.direction < 0 && found.empty()) continue;
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].evidence & (kSameC3 | kWithinC3 | kOtherC3), k.evidence);
    if (none < 0) {
      none = found[0].confidence;
      continue;
    }
    if (k.direction > 0) {
      EXPECT_GT(found[0].confidence, none);
    } else if (k.direction == 0) {
      EXPECT_DOUBLE_EQ(found[0].confidence, none);
    } else {
      EXPECT_LT(found[0].confidence, none);
    }
  }
}

TEST_F(VariantSearch, NameVariantsPointToTheNameWithMoreAddresses) {
  Records(3, {"Univ Pennsylvania"});
  Records(1, {"Univ Penn"});
  Records(2, {"Massachusetts Inst Technol"});
  Records(4, {"MIT"});
  Records(1, {"Univ Oxford", "England"});
  Records(1, {"Univ Calif Berkeley"});
  Records(1, {"Univ Calif Irvine"});
  Records(1, {"", "USA"});  // no first address field: no name
  const std::vector<Variant> found = Find();
  // Most confident first: the abbreviation (1) before the acronym (0.9).
  // An acronym alone is never the target of the name it stands for.
  EXPECT_EQ(Lines(found),
            (std::vector<std::string>{"UnivPenn -> UnivPennsylvania",
                                      "Mit -> MassachusettsInstTechnol"}));
  EXPECT_DOUBLE_EQ(found[0].confidence, 1);
  EXPECT_EQ(found[0].evidence, kAbbreviation);
  EXPECT_EQ(found[0].shared_authors, 0);
  EXPECT_DOUBLE_EQ(found[1].similarity, 0.9);
}

TEST_F(VariantSearch, TiesGoToTheNameFirstInByteOrder) {
  Records(2, {"Univ Goettingen", "Italy"});
  Records(2, {"Univ Gottingen", "Italy"});
  EXPECT_EQ(Lines(Find()),
            (std::vector<std::string>{"UnivGottingen -> UnivGoettingen"}));
}

TEST_F(VariantSearch, OnlyNamesOfOneCountryAreCompared) {
  Records(2, {"Univ Penn", "USA", {"Smith, Jane"}});
  Records(3, {"Univ Pennsylvania", "Canada", {"Smith, Jane"}});
  EXPECT_TRUE(Find().empty());
}

// In other cities only one name in two spellings, or with its own
// acronym added, is ticked (a body with several sites); two names whose
// first words differ are not, whatever those words count.
TEST(VariantSearchSites, OneNameInOtherCitiesIsOneBody) {
  struct Case {
    const char* a;
    const char* b;
    bool ticked;
  };
  const Case cases[] = {
      {"Agresearch", "Agresearch Ltd", true},
      {"Forest Res Inst Malaysia", "Forest Res Inst Malaysia Frim", true},
      {"Ne Fisheries Sci Ctr", "Sw Fisheries Sci Ctr", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.b);
    Corpus c;
    for (int i = 0; i < 2; ++i) {
      AddRecord(&c, {{k.a, "USA", {}, "MOSGIEL"}});
      AddRecord(&c, {{k.b, "USA", {}, "PALMERSTON NORTH"}});
    }
    const Numbering institutions =
        NumberNames(c.institutions, kInstitutionKeyWidth);
    const Numbering countries = NumberNames(c.countries, 0);
    const VertexProfile profile = ProfileVertices(c, institutions, countries);
    VariantInput in;
    in.corpus = &c;
    in.institutions = &institutions;
    in.profile = &profile;
    const std::vector<Variant> found = FindVariants(in);
    const bool ticked =
        !found.empty() && found[0].confidence >= kTickConfidence;
    EXPECT_EQ(ticked, k.ticked);
    if (!found.empty()) {
      EXPECT_TRUE(found[0].evidence & kOtherCity);
    }
  }
}

TEST_F(VariantSearch, AnAuthorWritingFromBothNamesLiftsACampusName) {
  Records(3, {"Univ Wisconsin"});
  Records(1, {"Univ Wisconsin Madison"});
  Records(1, {"Univ Oregon"});
  EXPECT_TRUE(Find().empty());  // alike, but not enough by the names

  Record({{"Univ Wisconsin", "USA", {"Pergl, Jan", "Doe, J."}}});
  Record({{"Univ Wisconsin Madison", "USA", {"Pergl, Jan", "Doe, J"}}});
  const std::vector<Variant> found = Find();
  ASSERT_EQ(
      Lines(found),
      (std::vector<std::string>{"UnivWisconsinMadison -> UnivWisconsin"}));
  // Two names at exactly these two institutions, surnames of one person
  // each: 1 + 1.
  EXPECT_EQ(found[0].shared_authors, 2);
  EXPECT_DOUBLE_EQ(found[0].author_weight, 2);
  EXPECT_DOUBLE_EQ(found[0].confidence,
                   found[0].similarity + 1 - std::exp2(-2.0));
  EXPECT_EQ(found[0].evidence, kExtraWords);
  ASSERT_EQ(found[0].examples.size(), 2u);
  // Equal weights: in the order the names were first read.
  EXPECT_EQ(c_.author_shown[found[0].examples[0]], "Pergl, Jan");
  EXPECT_EQ(c_.author_shown[found[0].examples[1]], "Doe, J.");
}

TEST_F(VariantSearch, AnAuthorAtBothInOneRecordGaveTwoAffiliations) {
  Records(3, {"Univ Pennsylvania"});
  Records(1, {"Univ Penn"});
  // The same person names both in one record (two affiliations), and each
  // alone in others: no author evidence, and the names count half.
  Record({{"Univ Pennsylvania", "USA", {"Pergl, Jan"}},
          {"Univ Penn", "USA", {"Pergl, Jan"}}});
  Record({{"Univ Pennsylvania", "USA", {"Pergl, Jan"}}});
  Record({{"Univ Penn", "USA", {"Pergl, Jan"}}});
  EXPECT_TRUE(Find().empty());
}

TEST_F(VariantSearch, WithoutLikeNamesTwoRareAuthorsAreNeeded) {
  Records(3, {"Swiss Fed Inst Technol", "Switzerland", {"Pergl, Jan"}});
  Records(1, {"Polytech", "Switzerland", {"Pergl, Jan"}});
  EXPECT_TRUE(Find().empty());  // one: 1 - 2^-1 = 0.5
  Records(1, {"Swiss Fed Inst Technol", "Switzerland", {"Kreft, Holger"}});
  Records(1, {"Polytech", "Switzerland", {"Kreft, Holger"}});
  const std::vector<Variant> found = Find();
  ASSERT_EQ(Lines(found),
            (std::vector<std::string>{"Polytech -> SwissFedInstTechnol"}));
  EXPECT_DOUBLE_EQ(found[0].similarity, 0);
  EXPECT_DOUBLE_EQ(found[0].confidence, 0.75);
  EXPECT_EQ(found[0].evidence, 0u);
}

TEST_F(VariantSearch, CommonNamesWeighLess) {
  // Wang, Li at three institutions: 1/2; two full names with the surname
  // Smith: each 1/sqrt(2).
  Records(2, {"Univ Alpha"});
  Records(1, {"Alpha Univ", "USA"});
  Record({{"Univ Alpha", "USA", {"Wang, Li", "Smith, Ann", "Smith, Bo"}}});
  Record({{"Alpha Univ", "USA", {"Wang, Li", "Smith, Ann", "Smith, Bo"}}});
  Record({{"Univ Omega", "USA", {"Wang, Li"}}});
  std::vector<Variant> found = Find();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].shared_authors, 3);
  EXPECT_DOUBLE_EQ(found[0].author_weight, 0.5 + 2 / std::sqrt(2.0));
  EXPECT_EQ(c_.author_shown[found[0].examples[2]], "Wang, Li");
  // A name at more than kMaxAuthorSpread institutions counts nothing.
  for (std::size_t i = 0; i <= kMaxAuthorSpread; ++i) {
    Record({{"Inst " + std::string(1, static_cast<char>('A' + i)) + "x",
             "Peru",
             {"Garcia, Jose"}}});
  }
  Record({{"Univ Alpha", "USA", {"Garcia, Jose"}}});
  Record({{"Alpha Univ", "USA", {"Garcia, Jose"}}});
  found = Find();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].shared_authors, 3);  // Garcia counts nothing
}

// Each rule joins the names of one institution, and keeps apart its
// lookalike of two: ticked means a candidate at the tick confidence.
TEST(VariantSearchRules, EachJoinsOneInstitutionAndNotItsLookalike) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, Address>> records;  // n records of one
    std::vector<Address> one_record;               // a record of these
    std::string variant, target;                   // normalised labels
    bool ticked;
  };
  auto at = [](const char* raw, const char* city, const char* code = "",
               std::vector<std::string> authors = {}) {
    return Address{raw, "Brazil", std::move(authors), city, code};
  };
  const Case cases[] = {
      {"a unit of a one-word body",
       {{3, at("CSIC", "MADRID")}, {1, at("IPNA CSIC", "TENERIFE")}},
       {},
       "IpnaCsic",
       "Csic",
       true},
      {"a joint unit: another body's name beside it",
       {{3, at("CSIC", "MADRID")},
        {2, at("UIB", "PALMA")},
        {1, at("IMEDEA CSIC UIB", "PALMA")}},
       {},
       "ImedeaCsicUib",
       "Csic",
       false},
      {"one postal code",
       {{3, at("Univ Fed Rio Grande", "RIO GRANDE", "96201900")},
        {1, at("Univ Rio Grande", "RIO GRANDE", "96201900")}},
       {},
       "UnivRioGrande",
       "UnivFedRioGrande",
       true},
      {"two postal codes of one city",
       {{3, at("Univ Fed Pernambuco", "RECIFE", "50670901")},
        {1, at("Univ Pernambuco", "RECIFE", "50100010")}},
       {},
       "UnivPernambuco",
       "UnivFedPernambuco",
       false},
      {"a place added to the name",
       {{3, at("Adam Mickiewicz Univ Poznan", "POZNAN")},
        {1, at("Adam Mickiewicz Univ", "POZNAN")}},
       {},
       "AdamMickiewiczUniv",
       "AdamMickiewiczUnivPoznan",
       true},
      {"the same, a cut name that more names hold",
       {{3, at("Univ Calif Los Angeles", "LOS ANGELES")},
        {2, at("Univ Calif Davis", "DAVIS")},
        {1, at("Univ Calif", "LOS ANGELES")}},
       {},
       "UnivCalif",
       "UnivCalifLosAngeles",
       false},
      {"one generic word for another",
       {{3, at("Inst Floresta Trop", "BELEM")},
        {1, at("Fdn Floresta Trop", "BELEM")}},
       {},
       "FdnFlorestaTrop",
       "InstFlorestaTrop",
       true},
      {"the name in another language",
       {{3, at("Vrije Univ Amsterdam", "AMSTERDAM")},
        {1, at("Free Univ Amsterdam", "AMSTERDAM")}},
       {},
       "FreeUnivAmsterdam",
       "VrijeUnivAmsterdam",
       true},
      {"a word written in two",
       {{3, at("Columbia River Intertribal Fish Commiss", "HAGERMAN")},
        {1, at("Columbia River Inter Tribal Fish Commiss", "HAGERMAN")}},
       {},
       "ColumbiaRiverInterTribalFishCommiss",
       "ColumbiaRiverIntertribalFishCommiss",
       true},
      {"one author at two names of one city that share a word of their own",
       {{3, at("Cornell Univ", "ITHACA")},
        {1, at("Cornell Lab Ornithol", "ITHACA")}},
       {at("Cornell Univ", "ITHACA", "", {"Roe, Al"}),
        at("Cornell Lab Ornithol", "ITHACA", "", {"Roe, Al"})},
       "CornellLabOrnithol",
       "CornellUniv",
       true},
      {"the same, a university's hospital",
       {{3, at("Karolinska Inst", "STOCKHOLM")},
        {1, at("Karolinska Univ Hosp", "STOCKHOLM")}},
       {at("Karolinska Inst", "STOCKHOLM", "", {"Roe, Al"}),
        at("Karolinska Univ Hosp", "STOCKHOLM", "", {"Roe, Al"})},
       "KarolinskaUnivHosp",
       "KarolinskaInst",
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Corpus c;
    // Other names, so that generic words weigh as little as in a run.
    for (const char* other :
         {"Inst Bot", "Inst Agron Campinas", "Fdn Getulio Vargas",
          "Univ Sao Paulo", "Inst Pesquisa Amazonia", "Fdn Oswaldo Cruz",
          "Inst Butantan", "Inst Biol", "Fdn Zoobot", "Inst Pesca"}) {
      AddRecord(&c, {at(other, "SAO PAULO")});
    }
    for (const auto& [n, address] : k.records) {
      for (int i = 0; i < n; ++i) AddRecord(&c, {address});
    }
    if (!k.one_record.empty()) AddRecord(&c, k.one_record);
    const Numbering institutions =
        NumberNames(c.institutions, kInstitutionKeyWidth);
    const Numbering countries = NumberNames(c.countries, 0);
    const VertexProfile profile = ProfileVertices(c, institutions, countries);
    VariantInput in;
    in.corpus = &c;
    in.institutions = &institutions;
    in.profile = &profile;
    bool ticked = false;
    for (const Variant& v : FindVariants(in)) {
      auto name = [&](std::uint32_t vertex) {
        return c.institutions.name(institutions.name_of_vertex[vertex]);
      };
      if (name(v.variant) == k.variant && name(v.target) == k.target) {
        ticked = v.confidence >= kTickConfidence;
      }
    }
    EXPECT_EQ(ticked, k.ticked);
  }
}

TEST_F(VariantSearch, AnAcronymOfSeveralNamesCountsByTheirAddresses) {
  Records(22, {"Univ Nacl Cordoba", "Argentina"});
  Records(4, {"Univ Nacl Comahue", "Argentina"});
  Records(2, {"Unc", "Argentina"});
  const std::vector<Variant> found = Find();
  // Unc keeps its most confident target only.
  ASSERT_EQ(Lines(found), (std::vector<std::string>{"Unc -> UnivNaclCordoba"}));
  EXPECT_NEAR(found[0].similarity, 0.9 * 22 / 26, 0.0005);  // 3 decimals
}

}  // namespace
}  // namespace report
