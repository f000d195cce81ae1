/*
 * Checks how the first bytes of a file decide its format, or the words that describe an unknown
 * one, and then the inputs that wrap another input. The wrappers turn UTF-16 into UTF-8 or put a
 * prefix before the rest. Their tests read them to the end through Drain, over a StringInput that
 * hands out small pieces.
 */
#include "convert/sniff.h"

#include <gtest/gtest.h>

#include "string_input.h"

namespace convert {
namespace {

TEST(SniffTest, FormatsFromTheirFirstBytes) {
  // A BOM, blank lines or blanks before the first mark must not hide the format. Tab files are
  // known by short tags or full column names, and Scopus files with either "," or ";" between
  // fields.
  const std::vector<std::pair<std::string, Format>> cases = {
      {"FN Clarivate Analytics Web of Science\nVR 1.0\nPT J\n",
       Format::kWosPlain},
      {"\xEF\xBB\xBFPT J\r\nAU X\r\n", Format::kWosPlain},
      {"\n\nFN ISI Export Format VR 1.0 PT J\n", Format::kWosPlain},
      {"\xEF\xBB\xBFPT\tAU\tTI\r\nJ\tX\tT\r\n", Format::kWosTab},
      {"Publication Type\tAuthors\tArticle Title\n", Format::kWosTab},
      {"\"Authors\",\"Title\",\"Year\",\"EID\"\n", Format::kScopusCsv},
      {"Authors;Title;Year;Source title;EID\n", Format::kScopusCsv},
      {"{\"meta\": {}, \"results\": []}", Format::kOpenAlex},
      {"  [{\"id\": \"https://openalex.org/W1\"}]", Format::kOpenAlex},
  };
  for (const auto& [head, expected] : cases) {
    Format format;
    std::string looks;
    ASSERT_TRUE(SniffFormat(head, &format, &looks)) << head << looks;
    EXPECT_EQ(format, expected) << head;
  }
}

TEST(SniffTest, WhatAnUnknownFileLooksLike) {
  // Strings holding NUL bytes need an explicit length, or they would end at the first NUL and
  // "h\0e\0" would be just "h". Both zip cases start with the same four bytes, so the entry name
  // after them tells a spreadsheet from a plain archive.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "an empty file"},
      {"\n \n", "a file of blank lines"},
      {"<!DOCTYPE html><html>", "HTML"},
      {"<?xml version=\"1.0\"?><records/>", "XML"},
      {"@article{k, title={T}}", "a BibTeX file"},
      {std::string("PK\x03\x04....[Content_Types].xml", 27), "a spreadsheet"},
      {std::string("PK\x03\x04....readme", 14), "a zip archive"},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "a spreadsheet"},
      {"%PDF-1.7", "a PDF file"},
      {"TY  - JOUR\nAU  - X\n", "a RIS file"},
      {std::string("h\0e\0l\0l\0o\0", 10), "a UTF-16 text"},
      {"just some words\n", "a text of no known layout"},
  };
  for (const auto& [head, expected] : cases) {
    Format format;
    std::string looks;
    EXPECT_FALSE(SniffFormat(head, &format, &looks)) << head;
    EXPECT_EQ(looks, expected) << head;
  }
}

// A read of 0 bytes means the end, so a wrapper that holds only half a character must read on
// instead of returning 0. The 7-byte buffer makes longer output take several reads.
std::string Drain(Input& input) {
  std::string all;
  char buf[7];
  std::size_t got = 0;
  do {
    EXPECT_TRUE(input.Read(buf, sizeof buf, &got).ok());
    all.append(buf, got);
  } while (got != 0);
  return all;
}

TEST(SniffTest, Utf16BothOrdersWithSurrogatesAcrossPieces) {
  // "Aé€𝄞" then an unpaired high surrogate before "B".
  const std::u16string text =
      u"A\u00e9\u20ac\U0001D11E\xD800"
      u"B";
  for (bool big : {false, true}) {
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
      // The euro sign, 0x20AC, is written as 20 AC in big order and AC 20 in little.
      const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u);
      bytes += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    // With 3 bytes a piece, the first holds the BOM and half of "A".
    for (std::size_t piece : {1u, 3u, 1000u}) {
      auto input =
          Utf16Input(std::make_unique<testing::StringInput>(bytes, piece), big);
      // The BOM is dropped, the surrogate pair becomes one 4-byte character, and the unpaired
      // surrogate becomes U+FFFD without swallowing the "B".
      EXPECT_EQ(Drain(*input),
                "A\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xEF\xBF\xBD"
                "B")
          << big << piece;
    }
  }
  // An odd last byte is U+FFFD.
  auto input = Utf16Input(
      std::make_unique<testing::StringInput>(std::string("\xFF\xFEZ\0!", 5)),
      false);
  EXPECT_EQ(Drain(*input), "Z\xEF\xBF\xBD");
}

TEST(SniffTest, PrefixComesBeforeTheRest) {
  auto input =
      PrefixInput("head-", std::make_unique<testing::StringInput>("rest", 2));
  EXPECT_EQ(Drain(*input), "head-rest");
}

}  // namespace
}  // namespace convert
