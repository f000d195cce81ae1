/*
 * Checks how spellings of a country are brought together. CountryKey gives the key for one name,
 * and MergeCountries rewrites the country ids and the name table of a whole corpus in place, then
 * returns the spellings it replaced.
 */
#include "report/counting/country_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/corpus_builder.h"

namespace report {
namespace {

TEST(CountryKey, MergesSpellingsStateCodesAndNations) {
  struct Case {
    const char* name;
    bool uk_nations;
    const char* key;
  };
  // A state code maps to USA in capitals, alone or before a ZIP code of five or five plus four
  // digits. FL 3362 has four digits and Fl is not in capitals, so both keep their own key.
  const Case cases[] = {
      {"Turkiye", false, "TURKEY"},
      {"T\xC3\xBCrkiye", false, "TURKEY"},
      {"TURKEY", false, "TURKEY"},
      {"FL", false, "USA"},
      {"FL 33620", false, "USA"},
      {"NY 10027-6902", false, "USA"},
      {"Fl", false, "FL"},
      {"XX 12345", false, "XX 12345"},
      {"FL 3362", false, "FL 3362"},
      {"England", false, "UK"},
      {"North Ireland", false, "UK"},
      {"England", true, "ENGLAND"},
      {"Peoples  R China", false, "PEOPLES R CHINA"},
      {"FED REP GER", false, "GERMANY"},
      {"GER DEM REP", false, "GER DEM REP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountryKey(c.name, c.uk_nations), c.key) << c.name;
  }
}

TEST(MergeCountries, ShowsTheTableNameOrTheMostFrequentSpelling) {
  Corpus c;
  AddRecord(&c, {{"A", "Turkiye"}, {"B", "Turkey"}, {"C", "PEOPLES R CHINA"}});
  AddRecord(&c, {{"D", "Peoples R China"},
                 {"E", "Peoples R China"},
                 {"F", "FL"},
                 {"G", "USA"},
                 {"H", "Scotland"}});
  // Turkiye and Turkey tie at one address each, yet Turkey is shown; Peoples R China wins over the
  // capitals by two to one.
  const std::vector<CountryMerge> merges = MergeCountries(&c, false);
  std::vector<std::string> shown;
  for (std::uint32_t id : c.address_country) {
    shown.push_back(c.countries.name(id));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Turkey", "Turkey", "Peoples R China", "Peoples R China",
                       "Peoples R China", "USA", "USA", "UK"}));
  // Seven spellings shrink to four names. Merges are listed by the replaced spelling.
  EXPECT_EQ(c.countries.size(), 4u);
  ASSERT_EQ(merges.size(), 4u);
  EXPECT_EQ(merges[0].from, "FL");
  EXPECT_EQ(merges[0].to, "USA");
  EXPECT_EQ(merges[1].from, "PEOPLES R CHINA");
  EXPECT_EQ(merges[2].from, "Scotland");
  EXPECT_EQ(merges[3].from, "Turkiye");
}

}  // namespace
}  // namespace report
