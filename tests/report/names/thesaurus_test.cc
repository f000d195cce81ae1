#include "report/names/thesaurus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/base/report_errors.h"
#include "report/names/variants_file.h"
#include "report/scratch_dir.h"

namespace report {
namespace {

using Lines = std::vector<ThesaurusLine>;

std::string Parsed(std::string_view bytes, Lines* lines) {
  core::Status status = ParseThesaurus(bytes, "t.txt", lines);
  return status.ok() ? "" : errors::Describe(status.error());
}

std::vector<std::string> Shown(const Lines& lines) {
  std::vector<std::string> out;
  for (const ThesaurusLine& l : lines) {
    out.push_back(std::to_string(l.line) + " " + l.label + "|" + l.replacement);
  }
  return out;
}

TEST(ParseThesaurus, TakesTheFormatAsEditorsWriteIt) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      // A byte-order mark, the header, CR LF, a comment, a blank line,
      // blanks around names, a trailing empty column, no final line end.
      {"\xEF\xBB\xBFlabel\treplace by\r\n# mine\r\n\r\n  UnivPenn \t "
       "Univ Pennsylvania\t\r\n \t \r\nMIT\tMassachusetts Inst Technol",
       {"4 UnivPenn|Univ Pennsylvania", "6 MIT|Massachusetts Inst Technol"}},
      // No header: the first line is a merge; a header later is a merge.
      {"A\tB\nLabel\tReplace by\n", {"1 A|B", "2 Label|Replace by"}},
      {"LABEL\tREPLACE BY\nA\tB\n", {"2 A|B"}},
      {"A\tB\n\n", {"1 A|B"}},
      {"A\tM\xC3\xBCnchen\n", {"1 A|M\xC3\xBCnchen"}},
      // CR alone ends a line too, also mixed with the others.
      {"A\tB\rC\tD\r\rE\tF\r\nG\tH\n", {"1 A|B", "2 C|D", "4 E|F", "5 G|H"}},
      // A blank inside a name that shows other characters is part of it.
      {"Univ\xC2\xA0Penn\t\xE2\x80\x8BMIT\n",
       {"1 Univ\xC2\xA0Penn|\xE2\x80\x8BMIT"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    Lines lines;
    EXPECT_EQ(Parsed(c.bytes, &lines), "");
    EXPECT_EQ(Shown(lines), c.lines);
  }
  Lines lines;
  const std::string longest =
      std::string(511, 'a') + "\t" + std::string(512, 'b');
  EXPECT_EQ(Parsed(longest + "\r\n", &lines), "");
  // A spreadsheet's CR-only file, far longer than a line may be.
  std::string mac;
  for (int i = 0; i < 500; ++i) mac += "Name" + std::to_string(i) + "\tT\r";
  ASSERT_EQ(Parsed(mac, &lines), "");
  ASSERT_EQ(lines.size(), 500u);
  EXPECT_EQ(lines.back().line, 500u);
  EXPECT_EQ(lines.back().label, "Name499");
}

TEST(ParseThesaurus, RefusesBadInputNamingTheLine) {
  struct Case {
    std::string bytes;
    std::string problem;
  };
  const Case kCases[] = {
      {"", "t.txt: empty file"},
      {"label\treplace by\n# none\n\n",
       "t.txt: holds no merge (only a header, blank or comment lines)"},
      {"\xEF\xBB\xBF",
       "t.txt: holds no merge (only a header, blank or comment lines)"},
      {"A\tB\nC D\n",
       "t.txt:2: no TAB between the name and the name that replaces it"},
      {"A\tB\tC\n", "t.txt:1: more than two columns"},
      {"\tB\n", "t.txt:1: no name before the TAB"},
      {"A\t \n", "t.txt:1: no name after the TAB"},
      {std::string("A\tB\nX\0Y\tZ\n", 10),
       "t.txt:2: binary data (a NUL byte at column 2), not a text file"},
      {"A\x01\tB\n",
       "t.txt:1: binary data (control byte 0x01 at column 2), not a text "
       "file"},
      {"\x7F"
       "ELF\tB\n",
       "t.txt:1: binary data (control byte 0x7F at column 1), not a text "
       "file"},
      {"A\rB\tC\n",
       "t.txt:1: no TAB between the name and the name that replaces it"},
      // UTF-16 ("Unicode text"), with its mark or without, either order.
      {std::string("\xFF\xFE"
                   "A\0\t\0B\0\n\0",
                   10),
       "t.txt: UTF-16 text (as spreadsheets save \"Unicode text\"), not "
       "UTF-8; save it as UTF-8 text"},
      {std::string("A\0\t\0B\0", 6),
       "t.txt: UTF-16 text (as spreadsheets save \"Unicode text\"), not "
       "UTF-8; save it as UTF-8 text"},
      {std::string("\0A\0\t\0B", 6),
       "t.txt: UTF-16 text (as spreadsheets save \"Unicode text\"), not "
       "UTF-8; save it as UTF-8 text"},
      // A second file's mark where two were joined.
      {"A\tB\n\xEF\xBB\xBF"
       "C\tD\n",
       "t.txt:2: a byte-order mark (U+FEFF) at column 1, inside the file "
       "(files joined together?)"},
      {"A\tB\xEF\xBB\xBF\n",
       "t.txt:1: a byte-order mark (U+FEFF) at column 4, inside the file "
       "(files joined together?)"},
      // Names that would look empty.
      {"\xC2\xA0\tB\n",
       "t.txt:1: the name before the TAB shows no character (only U+00A0)"},
      {"A\t\xE3\x80\x80\n",
       "t.txt:1: the name after the TAB shows no character (only U+3000)"},
      {"A\tB\n\xE2\x80\x8B\tB\n",
       "t.txt:2: the name before the TAB shows no character (only U+200B)"},
      {"A\t\xE2\x80\xAE\n",
       "t.txt:1: the name after the TAB shows no character (only U+202E)"},
      {"\xC2\xA0 \xE2\x80\x8B\xC2\xAD\xE2\x81\xA0\tB\n",
       "t.txt:1: the name before the TAB shows no character (only U+00A0 "
       "U+0020 U+200B U+00AD ...)"},
      {"A\tB\n" + std::string(1025, 'x') + "\n",
       "t.txt:2: line longer than 1024 bytes"},
      {"Univ\xE9\tB\n", "t.txt:1: not UTF-8 (byte 0xE9 at column 5)"},
      {"A\t\xC3\n", "t.txt:1: not UTF-8 (byte 0xC3 at column 3)"},
      {"# \xFF\nA\tB\n", "t.txt:1: not UTF-8 (byte 0xFF at column 3)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.problem);
    Lines lines;
    EXPECT_EQ(Parsed(c.bytes, &lines), c.problem);
  }
}

TEST(ReadThesaurus, ReadsAFileAndNamesOneItCannotRead) {
  ScratchDir dir;
  Lines lines;
  { std::ofstream(dir / "t.txt", std::ios::binary) << "A\tB\n"; }
  ASSERT_TRUE(ReadThesaurus(dir / "t.txt", &lines).ok());
  EXPECT_EQ(Shown(lines), (std::vector<std::string>{"1 A|B"}));
  core::Status missing = ReadThesaurus(dir / "none.txt", &lines);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(errors::Describe(missing.error()),
            dir / "none.txt" + ": cannot open (No such file or directory)");
  core::Status directory = ReadThesaurus(dir.path(), &lines);
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(errors::Describe(directory.error()),
            dir.path() + ": is a directory");
}

// variants.txt is read back by the thesaurus reader: every name the writer
// lets through must come back as written, and a name the reader would
// misread (a comment, blanks it trims, bytes it refuses, a line too long)
// must be kept out.
TEST(VariantsText, WhatItWritesReadsBackAsWritten) {
  struct Case {
    std::string name;
    bool held;
  };
  const Case kCases[] = {
      {"UnivPenn", true},
      {"M\xC3\xBCnchenUniv", true},
      {"Univ#1", true},
      {"label", true},  // after the header, a name like any other
      {std::string(kMaxThesaurusLine / 2 - 1, 'x'), true},
      {std::string(kMaxThesaurusLine / 2, 'x'), false},
      {"", false},
      {"#Univ", false},
      {" Univ", false},
      {"Univ ", false},
      {"Univ\tPenn", false},
      {std::string("Univ\0Penn", 9), false},
      {"Univ\rPenn", false},
      {"Univ\xE9", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ThesaurusCanHold(c.name), c.held);
    if (!c.held) continue;
    const std::string_view labels[] = {c.name, "Target", "label"};
    Variant first, second;
    first.variant = 2;
    first.target = 1;
    second.target = 1;
    const Variant variants[] = {first, second};
    Lines lines;
    ASSERT_EQ(Parsed(VariantsText(variants, labels), &lines), "");
    EXPECT_EQ(Shown(lines), (std::vector<std::string>{
                                "2 label|Target", "3 " + c.name + "|Target"}));
  }
}

}  // namespace
}  // namespace report
