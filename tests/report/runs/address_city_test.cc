#include "report/runs/address_city.h"

#include <gtest/gtest.h>

#include <string>

namespace report {
namespace {

TEST(AddressCity, TheFieldBeforeTheCountryWithoutPostalCodes) {
  struct Case {
    std::string address, city;
  };
  const Case kCases[] = {
      {"Univ Bern, Inst Zool, CH-3012 Bern, Switzerland", "BERN"},
      {"Stanford Univ, Dept Stat, Stanford, CA 94305 USA", "STANFORD"},
      // A state or province after the city.
      {"Univ Toronto, Dept Biol, Toronto, ON M5S 1A1, Canada", "TORONTO"},
      {"Univ Sao Paulo, BR-05508 Sao Paulo, SP, Brazil", "SAO PAULO"},
      {"Fed Univ Sergipe, BR-49100000 Sao Cristovao, Sergipe, Brazil",
       "SAO CRISTOVAO"},
      {"Ctr Ecol & Hydrol, Wallingford OX10 8BB, Oxon, England", "WALLINGFORD"},
      // Dutch postal codes: digits, then two letters.
      {"Wageningen Univ, NL-6700 AA Wageningen, Netherlands", "WAGENINGEN"},
      {"UNIV MANCHESTER,MANCHESTER M13 9PL,ENGLAND.", "MANCHESTER"},
      // Too few fields, or a city field of a code only.
      {"Univ Oxford, England", ""},
      {"Univ Oxford", ""},
      {"", ""},
      {"X, 12345, Y", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(AddressCity(c.address), c.city) << c.address;
  }
}

}  // namespace
}  // namespace report
