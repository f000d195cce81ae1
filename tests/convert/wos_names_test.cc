// Names, countries and addresses written as the tagged export writes them,
// and the organisation rule against the hand-labelled Scopus affiliations.
#include "convert/wos_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace convert {
namespace {

TEST(WosStyleNameTest, WordsAbbreviatedSmallWordsDroppedPunctuationGone) {
  const struct {
    const char* full;
    const char* written;
  } cases[] = {
      {"University of Florida", "Univ Florida"},
      {"The Ohio State University", "Ohio State Univ"},
      {"University of California, Berkeley", "Univ Calif Berkeley"},
      {"Université Paris-Saclay", "Univ Paris Saclay"},
      {"Universidad de la República", "Univ Republica"},
      {"De Montfort University", "De Montfort Univ"},
      {"Beijing University of Posts and Telecommunications",
       "Beijing Univ Posts & Telecommun"},
      {"Chinese Academy of Sciences", "Chinese Acad Sci"},
      {"Daegu Gyeongbuk Institute of Science & Technology (DGIST)",
       "Daegu Gyeongbuk Inst Sci & Technol DGIST"},
      {"King's College London", "Kings Coll London"},
      {"Technische Universität München", "Tech Univ Munchen"},
      {"Federal University of Technology - Paraná", "Fed Univ Technol Parana"},
      {"UNIVERSITY OF TEXAS AT AUSTIN", "Univ TEXAS AUSTIN"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WosStyleName(c.full), c.written);
}

TEST(WosCountryTest, NamesAndCodesInTheExportsSpelling) {
  const struct {
    const char* given;
    const char* written;
  } cases[] = {
      {"United States", "USA"},
      {"US", "USA"},
      {"us", "USA"},
      {"China", "Peoples R China"},
      {"CN", "Peoples R China"},
      {"Hong Kong", "Peoples R China"},
      {"United Kingdom", "UK"},
      {"GB", "UK"},
      {"England", "England"},
      {"Scotland", "Scotland"},
      {"Türkiye", "Turkiye"},
      {"Turkey", "Turkiye"},
      {"Russian Federation", "Russia"},
      {"South Korea", "South Korea"},
      {"KR", "South Korea"},
      {"Viet Nam", "Vietnam"},
      {"United Arab Emirates", "U Arab Emirates"},
      {"Germany.", "Germany"},
      {"Atlantis", "Atlantis"},
  };
  for (const auto& c : cases) EXPECT_EQ(WosCountry(c.given), c.written);
}

TEST(AffiliationToAddressTest, OrganisationFirstCountryLast) {
  const struct {
    const char* affiliation;
    const char* address;
  } cases[] = {
      // A unit before its university; a unit named at its end; a street.
      {"Department of Computer Science, University of California Irvine, "
       "Irvine, CA, United States",
       "Univ Calif Irvine, Dept Comp Sci, Irvine, CA, USA"},
      {"Physics Department, Group Building Environmental Research, National "
       "and Kapodestrian University of Athens, Athens, Greece",
       "Natl & Kapodestrian Univ Athens, Physics Dept, Grp Building "
       "Environm Res, Athens, Greece"},
      // An institute of an academy; a key laboratory is a unit.
      {"State Key Laboratory of Urban and Regional Ecology, Research Center "
       "for Eco-Environmental Sciences, Chinese Academy of Sciences, "
       "Beijing, China",
       "Chinese Acad Sci, State Key Lab Urban & Regional Ecol, Res Ctr Eco "
       "Environm Sci, Beijing, Peoples R China"},
      // A laboratory of its own; a company with its legal form parted.
      {"Plymouth Marine Laboratory, Plymouth, United Kingdom",
       "Plymouth Marine Lab, Plymouth, UK"},
      {"Research and Development, Unitech Electronics Co., Ltd., New Taipei "
       "City, Taiwan",
       "Unitech Elect Co Ltd, Res & Development, New Taipei City, "
       "Taiwan"},
      // A state is no legal form.
      {"University of Adelaide, SA, Australia", "Univ Adelaide, SA, Australia"},
      {"Colorado State University, CO, United States",
       "Colorado State Univ, CO, USA"},
      // The country glued to the field before it, or after a blank.
      {"Department of Computer Science, University of California "
       "IrvineUnited States",
       "Univ Calif Irvine, Dept Comp Sci, USA"},
      {"Department of Information Engineering, University of Pisa, 56122, "
       "Pisa Italy.",
       "Univ Pisa, Dept Informat Engn, 56122, Pisa, Italy"},
      // No organisation word anywhere: the first field stays first.
      {"Work and Engineering Psychology, Aachen, Germany",
       "Work & Engn Psychology, Aachen, Germany"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AffiliationToAddress(c.affiliation, false), c.address);
}

TEST(AffiliationToAddressTest, NamesAsWrittenKeepTheirWords) {
  EXPECT_EQ(AffiliationToAddress("School of Physics, The University of "
                                 "Western Australia, Crawley, Australia",
                                 true),
            "The University of Western Australia, School of Physics, "
            "Crawley, Australia");
  EXPECT_EQ(AffiliationToAddress("Universität Wien, Wien, Österreich", true),
            "Universität Wien, Wien, Österreich");
}

// tests/data/scopus_organisations.tsv: affiliations from the shared Scopus
// exports, each with the field that names its organisation, labelled by
// hand. The rule must pick that field for at least 95 % of them.
TEST(OrganisationRuleTest, PicksTheLabelledOrganisation) {
  std::ifstream in(std::string(AFFILNET_TEST_DATA) +
                   "/scopus_organisations.tsv");
  ASSERT_TRUE(in) << "tests/data/scopus_organisations.tsv";
  std::string line;
  int total = 0;
  int right = 0;
  std::vector<std::string> misses;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string affiliation = line.substr(0, tab);
    const std::string organisation = line.substr(tab + 1);
    const std::string address = AffiliationToAddress(affiliation, true);
    ++total;
    if (address.substr(0, address.find(',')) == organisation) {
      ++right;
    } else {
      misses.push_back(affiliation + "  ->  " + address);
    }
  }
  ASSERT_GE(total, 300);
  std::string shown;
  for (const std::string& m : misses) shown += m + "\n";
  EXPECT_GE(right * 100, total * 95) << right << " of " << total << "\n"
                                     << shown;
}

}  // namespace
}  // namespace convert
