/*
 * Tests how copies of one work are found. KeysOf draws ids, DOI and title key from a record,
 * Compact hashes them, and Offer answers kKept or the number of the kept record that the offered
 * one copies. A Deduper remembers its earlier offers, so the order of the calls is part of each
 * test.
 */
#include "convert/dedup.h"

#include <gtest/gtest.h>

namespace convert {
namespace {

Record Fields(std::vector<Field> fields, Source source = Source::kScopus) {
  Record r;
  r.source = source;
  r.fields = std::move(fields);
  return r;
}

TEST(DedupTest, KeysNormalised) {
  EXPECT_EQ(NormalDoi(" https://doi.org/10.1000/AbC "), "10.1000/abc");
  EXPECT_EQ(NormalDoi("DOI:10.5/X"), "10.5/x");
  EXPECT_EQ(NormalDoi("http://dx.doi.org/10.5/X"), "10.5/x");
  // Text that holds no DOI gives an empty key, so two records marked "n/a" do not pass for copies.
  EXPECT_EQ(NormalDoi("n/a"), "");
  EXPECT_EQ(NormalId("isi:000123"), "WOS:000123");
  EXPECT_EQ(NormalId("OPENALEX:w12"), "OPENALEX:W12");
  EXPECT_EQ(TitleKey("The  Title: a-B!", "2020", "O'Neil, J"),
            "thetitleab|2020|oneil");
  // Without a title there is no key at all; "|2020|x" would join works that share only year and
  // author.
  EXPECT_EQ(TitleKey("", "2020", "X, Y"), "");
}

TEST(DedupTest, FactsFromRawAndFromFields) {
  Record raw;
  raw.raw =
      "PT J\r\nAU Smith, J\r\n   Jones, K\r\nTI A Long\r\n   Title\r\n"
      "C1 [Smith, J] Univ A, Paris, France.\r\n   Lab Nowhere.\r\n"
      "DI 10.1/XY\r\nPY 2001\r\nUT WOS:0001\r\nER\r\n";
  RecordKeys facts = KeysOf(raw);
  EXPECT_EQ(facts.ids, (std::vector<std::string>{"WOS:0001"}));
  EXPECT_EQ(facts.doi, "10.1/xy");
  EXPECT_EQ(facts.title_key, "alongtitle|2001|smith");
  EXPECT_TRUE(facts.has_pt);
  EXPECT_EQ(facts.addresses, 2u);
  // "Lab Nowhere." has no comma and so no country part; the Paris address has one.
  EXPECT_EQ(facts.addresses_without_country, 1u);
  EXPECT_EQ(facts.label, "WOS:0001");

  Record fields = Fields({{"AU", {"Smith, J"}},
                          {"TI", {"A long title"}},
                          {"PY", {"2001"}},
                          {"UT", {"SCOPUS:2-s2.0-1"}}});
  fields.extra_ids = {"OPENALEX:W5"};
  facts = KeysOf(fields);
  EXPECT_EQ(facts.ids,
            (std::vector<std::string>{"SCOPUS:2-S2.0-1", "OPENALEX:W5"}));
  EXPECT_EQ(facts.title_key, "alongtitle|2001|smith");
  EXPECT_FALSE(facts.has_pt);
  EXPECT_EQ(facts.addresses, 0u);
}

RecordFacts Facts(std::vector<std::string> ids, std::string doi,
                  std::string title) {
  RecordKeys keys;
  keys.ids = std::move(ids);
  keys.doi = std::move(doi);
  keys.title_key = std::move(title);
  return Compact(keys);
}

TEST(DedupTest, HashesTellKeysApart) {
  EXPECT_EQ(HashKey("10.1/a"), HashKey("10.1/a"));
  EXPECT_FALSE(HashKey("10.1/a") == HashKey("10.1/b"));
  EXPECT_FALSE(HashKey("") == HashKey(std::string(1, '\0')));
  const RecordFacts facts = Facts({"WOS:1", "OPENALEX:W2"}, "", "");
  ASSERT_EQ(facts.ids.size(), 2u);
  // The source is the part before the colon, hashed by itself; it lets the Deduper see that two
  // different ids come from one source.
  EXPECT_EQ(facts.ids[0].source, HashKey("WOS"));
  EXPECT_EQ(facts.ids[1].source, HashKey("OPENALEX"));
  EXPECT_FALSE(facts.has_doi || facts.has_title);
}

TEST(DedupTest, IdThenDoiThenTitleForRecordsWithoutDoi) {
  Deduper d;
  std::string why;
  EXPECT_EQ(d.Offer(1, Facts({"WOS:1"}, "10.1/a", "t1"), &why), Deduper::kKept);
  EXPECT_EQ(d.Offer(2, Facts({"SCOPUS:9"}, "10.1/a", "other"), &why), 1u);
  EXPECT_EQ(why, "same DOI");
  // A third copy that shares only the second's id is found too.
  EXPECT_EQ(d.Offer(3, Facts({"SCOPUS:9"}, "", ""), &why), 1u);
  // The answer was 1, not 2: a copy's ids are filed under the record it joined.
  EXPECT_EQ(why, "same id");
  // Title, year and author: only for a record without a DOI.
  EXPECT_EQ(d.Offer(4, Facts({"OPENALEX:W1"}, "", "t1"), &why), 1u);
  EXPECT_EQ(why, "same title, year and first author");
  // The title key "t1" is known, but this record has a DOI of its own, so the title is not used
  // and it counts as new.
  EXPECT_EQ(d.Offer(5, Facts({"OPENALEX:W2"}, "10.1/b", "t1"), &why),
            Deduper::kKept);
}

TEST(DedupTest, TwoIdsOfOneSourceAreTwoWorks) {
  Deduper d;
  std::string why;
  EXPECT_EQ(d.Offer(1, Facts({"WOS:1"}, "", "abstract"), &why), Deduper::kKept);
  EXPECT_EQ(d.Offer(2, Facts({"WOS:2"}, "", "abstract"), &why), Deduper::kKept);
  EXPECT_EQ(d.Offer(3, Facts({"WOS:3"}, "10.1/c", ""), &why), Deduper::kKept);
  // Record 4 shares its DOI with record 3, yet WOS:3 and WOS:4 are different ids of one source,
  // which outweighs the DOI.
  EXPECT_EQ(d.Offer(4, Facts({"WOS:4"}, "10.1/c", ""), &why), Deduper::kKept);
  // Another source's copy still joins the first.
  EXPECT_EQ(d.Offer(5, Facts({"SCOPUS:7"}, "10.1/c", ""), &why), 3u);
}

// Many records, so that the tables grow (or are sized before) and their
// probes wrap: every copy still finds its own first record, and the
// second source's id leads there too.
TEST(DedupTest, ManyRecordsEachFindTheirOwnCopy) {
  constexpr std::uint64_t kWorks = 5000;
  for (const bool reserve : {false, true}) {
    Deduper d;
    if (reserve) d.Reserve(3 * kWorks, 3 * kWorks);
    std::string why;
    for (std::uint64_t w = 0; w < kWorks; ++w) {
      const std::string n = std::to_string(w);
      ASSERT_EQ(d.Offer(w, Facts({"WOS:" + n}, "10.1/" + n, "t" + n), &why),
                Deduper::kKept);
    }
    for (std::uint64_t w = 0; w < kWorks; ++w) {
      const std::string n = std::to_string(w);
      // For w = 7, record 5007 joins record 7 by DOI and brings SCOPUS:7 along. Record 10007 has
      // only that id and must reach 7 through it. Record 15007 has the same DOI but SCOPUS:x7,
      // which clashes with the id learned from the copy, so it is kept.
      ASSERT_EQ(
          d.Offer(kWorks + w, Facts({"SCOPUS:" + n}, "10.1/" + n, ""), &why),
          w);
      ASSERT_EQ(d.Offer(2 * kWorks + w, Facts({"SCOPUS:" + n}, "", ""), &why),
                w);
      // Another id of the same source is another work, even with the DOI.
      ASSERT_EQ(d.Offer(3 * kWorks + w,
                        Facts({"SCOPUS:x" + n}, "10.1/" + n, ""), &why),
                Deduper::kKept);
    }
  }
}

}  // namespace
}  // namespace convert
