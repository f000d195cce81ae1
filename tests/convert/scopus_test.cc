// The Scopus CSV reader: every layout gives the same records, read in any
// piece size; addresses link their authors; a damaged file names its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/readers.h"
#include "string_input.h"

namespace convert {
namespace {

using testing::ReadAll;

// The lines of a field of `record`, empty when it has none.
std::vector<std::string> Lines(const Record& record, const std::string& tag) {
  // The first field with the tag wins; a second one with the same tag would go unnoticed.
  for (const Field& f : record.fields)
    if (f.tag == tag) return f.lines;
  // A missing field and a field without lines look the same to the caller.
  return {};
}

// Gives only the first line of a field, so checks made through it say nothing about further lines.
std::string Line(const Record& record, const std::string& tag) {
  const std::vector<std::string> lines = Lines(record, tag);
  return lines.empty() ? "" : lines.front();
}

// One record, two authors at two affiliations, with a line end inside the
// abstract, in each layout.
const char kOlder[] =
    "\xEF\xBB\xBF"
    "Authors,Title,Year,Source title,DOI,Affiliations,Authors with "
    "affiliations,Abstract,Correspondence Address,Document Type,EID\n"
    "\"Smith J.K., Jones K.\",\"A title, with a comma\",2021,\"J. Test\","
    "10.1000/xyz,\"Department of Physics, University of Florida, "
    "Gainesville, United States; Institute of Botany, Chinese Academy of "
    "Sciences, Beijing, China\",\"Smith, J.K., Department of Physics, "
    "University of Florida, Gainesville, United States; Jones, K., "
    "Department of Physics, University of Florida, Gainesville, United "
    "States, Institute of Botany, Chinese Academy of Sciences, Beijing, "
    "China\",\"First line\nsecond line\",\"Smith, J.K.; Department of "
    "Physics, University of Florida, Gainesville, United States; email: "
    "js@uf.edu\",Article,2-s2.0-85000000001\n";

// Holds the same record as kOlder, written differently: every field is quoted, rows end in CRLF,
// authors are parted by ";" and a column of full names with ids is added. The corresponding author
// is "J.K. Smith" here but "Smith, J.K." there. Both must lead to the same fields, apart from the
// full names.
const char k2023[] =
    "\xEF\xBB\xBF"
    "\"Authors\",\"Author full names\",\"Title\",\"Year\",\"Source "
    "title\",\"DOI\",\"Affiliations\",\"Authors with affiliations\","
    "\"Abstract\",\"Correspondence Address\",\"Document Type\",\"EID\"\r\n"
    "\"Smith J.K.; Jones K.\",\"Smith, John K. (570000001); Jones, Kate "
    "(570000002)\",\"A title, with a comma\",\"2021\",\"J. Test\","
    "\"10.1000/xyz\",\"Department of Physics, University of Florida, "
    "Gainesville, United States; Institute of Botany, Chinese Academy of "
    "Sciences, Beijing, China\",\"Smith J.K., Department of Physics, "
    "University of Florida, Gainesville, United States; Jones K., "
    "Department of Physics, University of Florida, Gainesville, United "
    "States, Institute of Botany, Chinese Academy of Sciences, Beijing, "
    "China\",\"First line\r\nsecond line\",\"J.K. Smith; Department of "
    "Physics, University of Florida, Gainesville, United States; email: "
    "js@uf.edu\",\"Article\",\"2-s2.0-85000000001\"\r\n";

// The older layout as a spreadsheet re-saves it with ";" between fields.
std::string Semicolons(std::string csv) {
  std::string out;
  bool quoted = false;
  // Commas inside quotes must stay, or "A title, with a comma" would change. A doubled quote flips
  // the flag twice and so leaves it as it was.
  for (char c : csv) {
    if (c == '"') quoted = !quoted;
    out += (c == ',' && !quoted) ? ';' : c;
  }
  return out;
}

// Checks one record against the values both layouts share. `full_names` says whether the layout
// has a column of full names, which changes AF and the bracketed names in C1 but not AU or RP.
void ExpectTheRecord(const Record& r, bool full_names) {
  EXPECT_EQ(r.source, Source::kScopus);
  EXPECT_EQ(r.ordinal, 1u);
  EXPECT_EQ(Line(r, "PT"), "J");
  EXPECT_EQ(Lines(r, "AU"),
            (std::vector<std::string>{"Smith, JK", "Jones, K"}));
  // Without full names AF repeats the short form of AU.
  const std::vector<std::string> af =
      full_names ? std::vector<std::string>{"Smith, John K.", "Jones, Kate"}
                 : std::vector<std::string>{"Smith, JK", "Jones, K"};
  EXPECT_EQ(Lines(r, "AF"), af);
  EXPECT_EQ(Line(r, "TI"), "A title, with a comma");
  // The line end inside the quoted abstract, LF or CRLF, becomes one blank.
  EXPECT_EQ(Line(r, "AB"), "First line second line");
  // Each affiliation gives one address with its authors in brackets. Jones's entry runs two
  // affiliations together with just a comma between them, so their limits have to come from
  // elsewhere, such as the Affiliations column. Jones therefore stands in both addresses and Smith
  // only in the first.
  EXPECT_EQ(Lines(r, "C1"),
            (std::vector<std::string>{
                "[" + af[0] + "; " + af[1] +
                    "] Univ Florida, Dept Physics, Gainesville, USA.",
                "[" + af[1] +
                    "] Chinese Acad Sci, Inst Bot, Beijing, "
                    "Peoples R China."}));
  // The name comes out in the AU form whichever way round the file gives it, and the email is
  // taken off the address and put in EM.
  EXPECT_EQ(Line(r, "RP"),
            "Smith, JK (corresponding author), Univ Florida, Dept Physics, "
            "Gainesville, USA.");
  EXPECT_EQ(Line(r, "EM"), "js@uf.edu");
  EXPECT_EQ(Line(r, "PY"), "2021");
  EXPECT_EQ(Line(r, "DI"), "10.1000/xyz");
  EXPECT_EQ(Line(r, "UT"), "SCOPUS:2-s2.0-85000000001");
  // The size must be asserted first, because the next lines index both elements.
  ASSERT_EQ(r.institutions.size(), 2u);
  EXPECT_EQ(r.institutions[0].name, "Univ Florida");
  EXPECT_EQ(r.institutions[1].name, "Chinese Acad Sci");
}

TEST(ScopusCsvTest, EveryLayoutGivesTheRecordInAnyPieceSize) {
  const struct {
    const char* name;
    std::string csv;
    bool full_names;
  } layouts[] = {
      {"older", kOlder, false},
      {"2023", k2023, true},
      {"semicolons", Semicolons(kOlder), false},
      {"no BOM, LF", std::string(k2023 + 3), true},
  };
  for (const auto& layout : layouts) {
    // A piece of 1 byte splits the BOM, each CRLF and each quoted field; 7 bytes puts the cuts at
    // other places; 1 << 20 exceeds the whole file, so the reader's own buffer sets the size of a
    // read.
    for (std::size_t piece : {1u, 7u, 1u << 20}) {
      std::vector<Record> records;
      ASSERT_TRUE(ReadAll(ReadScopusCsv, layout.csv, piece, &records).ok())
          << layout.name;
      ASSERT_EQ(records.size(), 1u) << layout.name << " " << piece;
      // Failures inside ExpectTheRecord carry its own line numbers, so the trace is what tells
      // which layout failed.
      SCOPED_TRACE(layout.name);
      ExpectTheRecord(records[0], layout.full_names);
    }
  }
}

// A comma file opened by a spreadsheet as one column and re-saved with
// ";": the header is one cell, and the author-id list split the rows.
TEST(ScopusCsvTest, OneColumnResaveIsPutTogetherAgain) {
  // In the first row the ";" after 594831 in the id list became a cell border, so the text lies in
  // three cells, with its inner quotes doubled. The second row has no ids and stays in one cell.
  // The ";" at the row ends are empty padding cells.
  const std::string csv =
      "\xEF\xBB\xBF"
      "Authors,Author(s) ID,Title,Year,Source title,DOI,EID;;;;\r\n"
      "\"Yu, X., Xing, S.,\"\"594831\";555843;\",The relationship of "
      "things\"\",2025,\"\"BMC Psychology\"\",\"\"10.1186/s40359\"\","
      "2-s2.0-85216717704\";;\r\n"
      "\"[No author name available],[No author id available],\"\"Erratum: "
      "a, b\"\",2025,\"\"J\"\",\"\"10.1080/x\"\",2-s2.0-86000374534\";;;\r\n";
  std::vector<std::string> notes;
  // ReadAll sets no note callback, so this test builds the input and context itself to collect the
  // notes.
  testing::StringInput input(csv);
  ReadContext context;
  context.path = "resave.csv";
  context.note = [&](const std::string& n) { notes.push_back(n); };
  std::vector<Record> records;
  ASSERT_TRUE(ReadScopusCsv(input, context, [&](Record&& r) {
                records.push_back(std::move(r));
                return core::Status();
              }).ok());
  ASSERT_EQ(records.size(), 2u);
  // Here a comma parts a family name from its initials and also one author from the next, so the
  // pieces must be paired: "Yu" with "X.", "Xing" with "S.". The ids must not turn into authors.
  EXPECT_EQ(Lines(records[0], "AU"),
            (std::vector<std::string>{"Yu, X", "Xing, S"}));
  EXPECT_EQ(Line(records[0], "TI"), "The relationship of things");
  EXPECT_EQ(Line(records[0], "SO"), "BMC Psychology");
  EXPECT_EQ(Line(records[0], "DI"), "10.1186/s40359");
  EXPECT_EQ(Line(records[0], "UT"), "SCOPUS:2-s2.0-85216717704");
  // The placeholder for a missing author gives no author at all, not a person of that name.
  EXPECT_TRUE(Lines(records[1], "AU").empty());
  EXPECT_EQ(Line(records[1], "TI"), "Erratum: a, b");
  EXPECT_TRUE(Lines(records[1], "C1").empty());
  // One note covers the file, although it holds two records.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("no network"), std::string::npos);
}

TEST(ScopusCsvTest, TranslatedHeaderAndIdFromTheLink) {
  // The header has no EID column, so the id must come from the link, from after "eid=" up to the
  // "&". Pieces of 5 bytes also cut characters: the first piece holds the 3 bytes of the BOM and
  // only 2 of the 3 bytes of the first character.
  const std::string csv =
      "\xEF\xBB\xBF\xE4\xBD\x9C\xE8\x80\x85\xE9\x97\x9C\xE9\x8D\xB5\xE5\xAD"
      "\x97,\xE6\x9B\xB8\xE5\x90\x8D,\xE5\xB9\xB4\xE4\xBB\xBD,DOI,"
      "\xE9\x80\xA3\xE7\xB5\x90\n"
      "\"Sauer F., Ma K.-L.\",\"A title\",2017,10.1109/x,"
      "\"https://www.scopus.com/inward/record.uri?eid=2-s2.0-85029184744&"
      "doi=10.1109\"\n";
  std::vector<Record> records;
  ASSERT_TRUE(ReadAll(ReadScopusCsv, csv, 5, &records).ok());
  ASSERT_EQ(records.size(), 1u);
  // "K.-L." loses its dots and its hyphen and becomes "KL".
  EXPECT_EQ(Lines(records[0], "AU"),
            (std::vector<std::string>{"Sauer, F", "Ma, KL"}));
  EXPECT_EQ(Line(records[0], "TI"), "A title");
  EXPECT_EQ(Line(records[0], "PY"), "2017");
  EXPECT_EQ(Line(records[0], "UT"), "SCOPUS:2-s2.0-85029184744");
}

TEST(ScopusCsvTest, CharacterReferencesAreDecodedBeforeSplitting) {
  // The reference "&#x2013;" ends in ";", which also parts affiliations. Split before decoding,
  // "Ghent University" and "imec" would fall into two addresses. The "&#9;" at the end decodes to
  // a tab, which has to be trimmed.
  const std::string csv =
      "Authors,Title,Affiliations,EID\n"
      "\"A B.\",\"Salt &amp; pepper\",\"Ghent University &#x2013; imec, "
      "Ghent, Belgium; Kyoto University, Kyoto, Japan &#9;\",2-s2.0-1\n";
  std::vector<Record> records;
  ASSERT_TRUE(ReadAll(ReadScopusCsv, csv, 4, &records).ok());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Line(records[0], "TI"), "Salt & pepper");
  // No brackets appear, since the file has no column that ties authors to affiliations.
  EXPECT_EQ(Lines(records[0], "C1"),
            (std::vector<std::string>{"Ghent Univ imec, Ghent, Belgium.",
                                      "Kyoto Univ, Kyoto, Japan."}));
}

TEST(ScopusCsvTest, DamagedFilesNameTheirLine) {
  const struct {
    std::string csv;
    std::string where;
  } cases[] = {
      // A quoted field open at the end: the line its row starts on.
      {"Authors,Title,EID\n\"A B.\",\"T\",1\n\"C D.\",\"two\nlines\",2\n"
       "\"E F.\",\"cut off,3\n",
       "test.txt: line 5"},
      // A header without one Scopus column.
      {"Name,Colour\nx,y\n", "test.txt: line 1"},
      {"", "test.txt: line 1"},
  };
  for (const auto& c : cases) {
    std::vector<Record> records;
    const core::Status status = ReadAll(ReadScopusCsv, c.csv, 3, &records);
    ASSERT_FALSE(status.ok()) << c.csv;
    // "test.txt" is the path ReadAll puts in the context; the reader adds the line to it. Records
    // passed on before the damage are not checked.
    EXPECT_EQ(status.error().file_name, c.where) << c.csv;
  }
}

}  // namespace
}  // namespace convert
