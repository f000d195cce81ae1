#include "network/institution_name.h"

#include <gtest/gtest.h>

#include <string>

namespace network {
namespace {

// The name as it reaches normalisation: the raw text before the first
// comma, upper-cased, blank-padded in its 80-character field.
std::string Normalize(const std::string& address) {
  std::string raw = RawInstitutionName(address);
  raw.resize(80, ' ');
  return NormalizeInstitutionName(raw);
}

TEST(InstitutionName, NormalizesCaseBlanksAndAmpersands) {
  struct Case {
    const char* address;
    const char* name;
  };
  const Case cases[] = {
      {"UNIV AMSTERDAM, Dept X, Amsterdam, Netherlands", "UnivAmsterdam"},
      {"TEXAS A&M UNIV, College Stn, TX 77843 USA", "TexasAmUniv"},
      // Every letter after a blank is upper-cased, 'M' included.
      {"Texas A M Univ, College Stn, TX 77843 USA", "TexasAMUniv"},
      {"NORTH-WEST UNIV, Potchefstroom, South Africa", "North-westUniv"},
      {"UNIV  COLL LONDON, London, England", "UnivCollLondon"},
      {"univ. oslo, Oslo, Norway", "Univ.Oslo"},
      {"A & B LAB, X", "ABLab"},
      {"Inst 4 Adv Study, Princeton", "Inst4AdvStudy"},
      {"No comma at all", ""},
      {", Leading comma", ""},
      {"\xC9"
       "COLE POLYTECH, Paris",
       "\xC9"
       "colePolytech"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(Normalize(c.address), c.name);
  }
}

}  // namespace
}  // namespace network
