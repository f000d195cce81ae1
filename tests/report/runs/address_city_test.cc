/*
 * Checks how an address string is taken apart, with tables of addresses and the parts expected
 * from each. The first table asks AddressCity for the city alone; the second runs PlaceOfAddress
 * on many of the same addresses and compares the city, postal code, region and field before.
 * Expected parts are in upper case, and an empty string stands for a part that was not found.
 */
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
    // The address is streamed because the expectation sits in a loop: without it a failure would
    // not tell which row it came from.
    EXPECT_EQ(AddressCity(c.address), c.city) << c.address;
  }
}

TEST(AddressCity, PostalCodesRegionsAndTheFieldBefore) {
  struct Case {
    std::string address, city, code, region, before;
  };
  // Codes are expected without country prefix or inner blanks: "NL-6700 AA" gives 6700AA. A region
  // is expected for "BR-49100000 Sao Cristovao, Sergipe", but none for the two-letter SP after Sao
  // Paulo.
  const Case kCases[] = {
      {"Univ Bern, Inst Zool, CH-3012 Bern, Switzerland", "BERN", "3012", "",
       ""},
      {"Stanford Univ, Dept Stat, Stanford, CA 94305 USA", "STANFORD", "94305",
       "", "DEPT STAT"},
      {"Univ Toronto, Dept Biol, Toronto, ON M5S 1A1, Canada", "TORONTO",
       "M5S1A1", "", ""},
      {"Univ Sao Paulo, BR-05508 Sao Paulo, SP, Brazil", "SAO PAULO", "05508",
       "", ""},
      {"Fed Univ Sergipe, BR-49100000 Sao Cristovao, Sergipe, Brazil",
       "SAO CRISTOVAO", "49100000", "SERGIPE", ""},
      {"Wageningen Univ, NL-6700 AA Wageningen, Netherlands", "WAGENINGEN",
       "6700AA", "", ""},
      // No postal code: the city may yet turn out to be a region.
      {"Inpa, Coordenacao Ecol, Manaus, Amazonas, Brazil", "AMAZONAS", "", "",
       "MANAUS"},
      {"Univ Oxford, England", "", "", "", ""},
  };
  for (const Case& c : kCases) {
    const AddressPlace place = PlaceOfAddress(c.address);
    EXPECT_EQ(place.city, c.city) << c.address;
    EXPECT_EQ(place.postal_code, c.code) << c.address;
    EXPECT_EQ(place.region, c.region) << c.address;
    EXPECT_EQ(place.before, c.before) << c.address;
  }
}

}  // namespace
}  // namespace report
