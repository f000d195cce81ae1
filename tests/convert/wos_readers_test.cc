// The two Web of Science readers and the line reader under them.
#include <gtest/gtest.h>

#include "convert/line_reader.h"
#include "convert/readers.h"
#include "string_input.h"

namespace convert {
namespace {

using testing::ReadAll;

// Each line keeps its own end: CR LF, bare CR or LF. In "d\r\r\ne" the first CR ends "d" and the
// second pairs with the LF, making a line of its own.
TEST(LineReaderTest, EveryLineEndAndPieceBoundary) {
  const std::string text = "a\r\nb\rc\nd\r\r\ne";
  // Pieces of one byte part each CR from its LF, so a CR at the end of a piece cannot be judged
  // before the next byte comes; 100 is more than the 12 bytes of text.
  for (std::size_t piece : {1u, 2u, 3u, 100u}) {
    testing::StringInput input(text, piece);
    LineReader reader(input);
    std::vector<std::string> lines;
    std::vector<std::uint64_t> offsets;
    for (;;) {
      std::string_view line;
      bool more = false;
      ASSERT_TRUE(reader.Next(&line, &more).ok());
      if (!more) break;
      lines.emplace_back(line);
      // Asked after Next, offset() is the start of the line just returned: 3 for "b\r", as "a\r\n"
      // takes bytes 0 to 2.
      offsets.push_back(reader.offset());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a\r\n", "b\r", "c\n", "d\r",
                                               "\r\n", "e"}))
        << piece;
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, 3, 5, 7, 9, 11}));
  }
}

// Joins the parts in file order, so equality with the input shows that no byte between, before or
// after the records was lost, doubled or changed.
std::string Concatenated(const std::vector<Record>& records) {
  std::string all;
  for (const Record& r : records) all += r.lead + r.raw + r.tail;
  return all;
}

TEST(WosPlainTest, RecordsWithTheirLeadsGiveTheFileBack) {
  const std::vector<std::string> files = {
      // BOM, header, blank lines, EF without a final line end.
      "\xEF\xBB\xBF"
      "FN Export\nVR 1.0\nPT J\nAU A\nER\n\nPT B\nTI T\n   U\nER\n\nEF",
      // CR LF, two exports joined, a record without PT after "EF J".
      "FN X\r\nVR 1.0\r\nPT J\r\nER\r\n\r\nEF\r\n\r\nFN X\r\nVR 1.0\r\n"
      "PT J\r\nUT 2\r\nER\r\nEF J\r\nAU C\r\nER\r\n",
      // Bare CR, headerless, a record cut short by the next PT, no ER at
      // the end.
      "PT J\rUT 1\rPT J\rUT 2\rER\r\rPT J\rUT 3",
  };
  for (const std::string& file : files) {
    for (std::size_t piece : {1u, 5u, 4096u}) {
      std::vector<Record> records;
      ASSERT_TRUE(ReadAll(ReadWosPlain, file, piece, &records).ok());
      EXPECT_EQ(Concatenated(records), file) << piece;
      ASSERT_EQ(records.size(), &file == &files[0] ? 2u : 3u) << file;
      for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].ordinal, i + 1);
        EXPECT_EQ(records[i].source, Source::kWos);
        EXPECT_TRUE(records[i].fields.empty());
        // Text between two records goes to the lead of the later one, so a tail can stand on the
        // last record alone.
        EXPECT_TRUE(i + 1 == records.size() || records[i].tail.empty());
      }
    }
  }
  std::vector<Record> records;
  ASSERT_TRUE(ReadAll(ReadWosPlain, files[1], 1 << 20, &records).ok());
  EXPECT_EQ(records[1].lead, "\r\nEF\r\n\r\nFN X\r\nVR 1.0\r\n");
  // "EF J" counts as text between records, while the AU after it opens a record although no PT
  // came.
  EXPECT_EQ(records[2].lead, "EF J\r\n");
  EXPECT_EQ(records[2].raw, "AU C\r\nER\r\n");
  // The assignment empties the vector and yields a reference to it, so the three records of the
  // call before cannot mix with these.
  ASSERT_TRUE(ReadAll(ReadWosPlain, files[0], 1 << 20, &(records = {})).ok());
  EXPECT_EQ(records[0].lead,
            "\xEF\xBB\xBF"
            "FN Export\nVR 1.0\n");
  EXPECT_EQ(records[1].raw, "PT B\nTI T\n   U\nER\n");
  EXPECT_EQ(records[1].tail, "\nEF");
}

TEST(WosPlainTest, NoRecordsInAHeaderOnlyFile) {
  std::vector<Record> records;
  // With no record there is no lead or tail to hold the header: its text is not handed on, and the
  // read still succeeds.
  ASSERT_TRUE(ReadAll(ReadWosPlain, "FN X\nVR 1.0\nEF\n", 3, &records).ok());
  EXPECT_TRUE(records.empty());
}

// Gives the first field with the tag, as a pointer into the record, or null when an empty cell or
// a missing column left none.
const Field* Find(const Record& record, const std::string& tag) {
  for (const Field& field : record.fields) {
    if (field.tag == tag) return &field;
  }
  return nullptr;
}

TEST(WosTabTest, ColumnsBecomeFieldsAndListsLines) {
  // 2017 layout: one trailing empty field more than the header, CR LF.
  const std::string file =
      "\xEF\xBB\xBFPT\tAU\tTI\tC1\tRP\tCR\tDI\tUT\tPY\r\n"
      "J\tSmith, J; Jones, K\t A title \t[Smith, J; Jones, K] Univ A, "
      "Dept B, Gainesville, FL 32611 USA; Univ C, Paris, France.\t"
      "Smith, J (corresponding author), Univ A, USA.; Jones, K (corresponding "
      "author), Univ C, France.\tX, 2001, J; Y, 2002, K\t10.1/A\t"
      "WOS:000123\t2020\t\r\n"
      "\r\n"
      "J\t\t\t\t\t\t\tWOS:000124\t2021\t\r\n";
  std::vector<Record> records;
  ASSERT_TRUE(ReadAll(ReadWosTab, file, 7, &records).ok());
  // The blank line between the rows makes no record.
  ASSERT_EQ(records.size(), 2u);
  const Record& r = records[0];
  EXPECT_EQ(r.ordinal, 1u);
  EXPECT_TRUE(r.raw.empty());
  std::vector<std::string> tags;
  for (const Field& f : r.fields) tags.push_back(f.tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"PT", "AU", "TI", "C1", "RP", "CR",
                                            "DI", "UT", "PY"}));
  EXPECT_EQ(Find(r, "AU")->lines,
            (std::vector<std::string>{"Smith, J", "Jones, K"}));
  EXPECT_EQ(Find(r, "TI")->lines, (std::vector<std::string>{"A title"}));
  // A semicolon inside the brackets does not split, so both names stay with Univ A. The one after
  // "USA" does, and that line gains a full stop; "France." has one already and gets no second.
  EXPECT_EQ(Find(r, "C1")->lines,
            (std::vector<std::string>{
                "[Smith, J; Jones, K] Univ A, Dept B, Gainesville, FL 32611 "
                "USA.",
                "Univ C, Paris, France."}));
  // Here the full stop stands before the semicolon, so "USA.; Jones" leaves "USA." with a single
  // stop.
  EXPECT_EQ(Find(r, "RP")->lines,
            (std::vector<std::string>{
                "Smith, J (corresponding author), Univ A, USA.",
                "Jones, K (corresponding author), Univ C, France."}));
  EXPECT_EQ(Find(r, "CR")->lines,
            (std::vector<std::string>{"X, 2001, J", "Y, 2002, K"}));
  // Empty cells give no field.
  EXPECT_EQ(records[1].fields.size(), 3u);
}

// Long column names are mapped to the same two-letter tags as the short header, so code that looks
// up UT need not know which layout was read.
TEST(WosTabTest, FullNameHeaderAndBareCr) {
  const std::string file =
      "Publication Type\tAuthors\tArticle Title\tUT (Unique WOS ID)\t"
      "Web of Science Record\rB\tLee, H\tT\tWOS:9\tyes\r";
  std::vector<Record> records;
  ASSERT_TRUE(ReadAll(ReadWosTab, file, 1 << 20, &records).ok());
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].fields.size(), 4u);  // the unnamed column left out
  EXPECT_EQ(records[0].fields[0].tag, "PT");
  EXPECT_EQ(records[0].fields[3].tag, "UT");
  EXPECT_EQ(records[0].fields[3].lines[0], "WOS:9");
}

// One known column is enough: "PT\tfoo" passes with no rows at all, while "Name\tValue" has none
// and fails.
TEST(WosTabTest, AHeaderWithoutTagsIsDamaged) {
  std::vector<Record> records;
  core::Status status = ReadAll(ReadWosTab, "PT\tfoo\n", 1 << 20, &records);
  EXPECT_TRUE(status.ok());
  status = ReadAll(ReadWosTab, "Name\tValue\nx\ty\n", 1 << 20, &records);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().file_name, "test.txt: line 1");
}

}  // namespace
}  // namespace convert
