// Fixed-width text import and export.
#include <string>

#include "table_fixture.h"
#include "text/text.h"

namespace tablestore {
namespace {

// Cuts text files into fixed-width records on import, writes tables out the same way, and compares
// the results byte for byte. Most tests make a table, write a text file, run ImportText and read
// the raw column text back through Column or Text. Columns are given as name, type, width and
// decimals, and a line's bytes are dealt out by those widths with no separators. Answers to
// expected errors are loaded with report_.Reset before the failing call; elsewhere an empty
// asked() shows that no error came up. A table has to be made before F can look up its fields.
class FixedWidthTest : public TableTest {
 protected:
  // The widths add up to 213 bytes a record, so a line runs from `data` into `fieldn` after its
  // 210th byte. The loops over cases call this once per case and count on getting an empty table
  // each time.
  void MakeData() {
    Make("data", {{"data", "C", 210, 0}, {"fieldn", "C", 3, 0}});
  }
  // Walks the table from the top and returns the field's text of each record at full width, blanks
  // included. The walk ends at Eof, so a check of the position after an import has to come before
  // this call.
  std::vector<std::string> Column(std::string_view field) {
    std::vector<std::string> out;
    Field f = F(field);
    EXPECT_TRUE(db().GoTop().ok());
    for (; !db().Eof(); (void)db().Skip()) {
      out.emplace_back(db().Text(f));
    }
    return out;
  }
};

// CR LF ends a line, and the last line may go without it. A 0x1A is dropped only as the last byte
// of the file.
TEST_F(FixedWidthTest, ImportSplitsLinesAtCrLfOnly) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> data;  // the first 12 bytes of each record
  };
  // Literals are split after \x1a where a b follows, because the compiler would otherwise read the
  // b as one more hex digit.
  const Case cases[] = {
      {"two lines and an end mark",
       "PT J\r\nAU Smith, J\r\n\x1a",
       {"PT J        ", "AU Smith, J "}},
      {"no final line end", "a\r\nb", {"a           ", "b           "}},
      {"empty line before the end",
       "a\r\n\r\n",
       {"a           ", "            "}},
      {"lone LF and CR are data",
       "a\nb\rc\r\nd",
       {"a\nb\rc       ", "d           "}},
      {"end mark inside is data",
       "a\x1a"
       "b\r\n",
       {"a\x1a"
        "b         "}},
      {"end mark without line end", "a\x1a", {"a           "}},
      {"only an end mark", "\x1a", {}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeData();
    testutil::WriteAll(fs(), "in.txt", c.file);
    ASSERT_TRUE(db().ImportText("in").ok());
    EXPECT_EQ(db().RecCount(), static_cast<std::int64_t>(c.data.size()));
    // The import ends on the last record it added; without a record there is no such position to
    // compare.
    if (!c.data.empty()) {
      EXPECT_EQ(db().RecNo(), db().RecCount());
    }
    std::vector<std::string> got;
    for (const std::string& d : Column("data")) got.push_back(d.substr(0, 12));
    EXPECT_EQ(got, c.data);
    EXPECT_TRUE(report_.asked().empty());
  }
}

// Every field is imported (213 columns): a case lists each line's bytes as
// they should land, before the cut to 213 bytes and the blank padding. The
// file is read in blocks of 64 KiB; the cases whose first part is
// `first_block_ends` put that part at the very end of the first block, so
// that a CR LF or an end mark falls on the edge between two blocks.
TEST_F(FixedWidthTest, ImportKeepsEveryByteButCrLfAtBlockEdgesToo) {
  constexpr std::size_t kBlock = 64 * 1024;
  // The 210 bytes of `data` plus the 3 of `fieldn`; it has to follow any change in MakeData.
  constexpr std::size_t kWidth = 213;
  struct Case {
    const char* name;
    std::string first_block_ends;  // empty: the file is only `rest`
    std::string rest;
    std::vector<std::string> lines;  // after the filler lines, if any
  };
  // Together with q150 this makes a line of 300 bytes with 150 on each side of the edge. Its
  // record keeps every p and the first 63 q, as 213 - 150 = 63.
  const std::string p150(150, 'p');
  const std::string q150(150, 'q');
  const std::string high = "\x80\xfe\xff";
  // Built by count, since a string made from the literal "\0" would be empty.
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"CR LF split between blocks", "a\r", "\nb\r\n", {"a", "b"}},
      {"CR at a block end before other data", "a\r", "b\r\n", {"a\rb"}},
      {"CR at a block end before CR LF", "a\r", "\r\nb", {"a\r", "b"}},
      {"LF opening a block after a line end", "a\r\n", "\nb\r\n", {"a", "\nb"}},
      {"line across the edge", "abc", "def\r\n", {"abcdef"}},
      {"over-long line across the edge",
       p150,
       q150 + "\r\nz",
       {p150 + q150, "z"}},
      {"end mark ending a block is data when more follows",
       "a\x1a",
       "\r\n",
       {"a\x1a"}},
      {"end mark as the last byte of the first block", "a\r\n\x1a", "", {"a"}},
      {"CR before an end mark opening the last block", "a\r", "\x1a", {"a\r"}},
      {"CR CR LF", "", "\r\r\nb", {"\r", "b"}},
      {"CR as the last byte", "", "a\r", {"a\r"}},
      {"CR before the end mark", "", "a\r\x1a", {"a\r"}},
      {"two end marks", "", "\x1a\x1a", {"\x1a"}},
      {"only a CR", "", "\r", {"\r"}},
      {"only an LF", "", "\n", {"\n"}},
      {"empty lines", "", "\r\n\r\n\r\nx", {"", "", "", "x"}},
      {"NUL and high bytes",
       "",
       nul + high + "a" + nul + "\r\n" + high,
       {nul + high + "a" + nul, high}},
      {"lines of exactly and one over the width",
       "",
       std::string(kWidth, 'w') + "\r\n" + std::string(kWidth + 1, 'v') +
           "\r\n\r\n",
       {std::string(kWidth, 'w'), std::string(kWidth + 1, 'v'), ""}},
      {"a cut line ends at its own CR LF",
       "",
       std::string(400, 'o') + "\r\n" + std::string(300, 'o') + "\x1a",
       {std::string(400, 'o'), std::string(300, 'o')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file;
    std::vector<std::string> lines;
    if (!c.first_block_ends.empty()) {
      // Lines of 98 bytes and CR LF, the last one shortened, fill the block
      // up to the case's bytes.
      std::size_t fill = kBlock - c.first_block_ends.size();
      // For a case ending in "a\r", fill is 65534: 655 lines of 100 bytes make 65500, and a last
      // line of 32 letters and CR LF takes the other 34. The letter changes from line to line, so
      // a lost or doubled line shows up in the comparison.
      for (int n = 0; file.size() < fill; ++n) {
        // The subtraction is unsigned and needs at least 2 bytes left. A case whose remainder came
        // to 1 would wrap around, take 98 and overshoot, which the size check after the loop
        // reports.
        std::size_t len = std::min<std::size_t>(98, fill - file.size() - 2);
        std::string line(len, static_cast<char>('A' + n % 26));
        file += line + "\r\n";
        lines.push_back(line);
      }
      ASSERT_EQ(file.size(), fill);
    }
    file += c.first_block_ends + c.rest;
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());

    MakeData();
    testutil::WriteAll(fs(), "in.txt", file);
    // Collects the position passed at each progress call, to compare with the ends of the blocks.
    std::vector<std::uint64_t> done;
    ASSERT_TRUE(db().ImportText("in", {},
                                [&](std::uint64_t d, std::uint64_t total) {
                                  EXPECT_EQ(total, file.size());
                                  done.push_back(d);
                                })
                    .ok());
    std::vector<std::uint64_t> blocks;
    // A file of 65540 bytes gives 65536 and 65540. One of exactly 65536 gives a single entry, so
    // no extra call for an empty block is accepted. An end mark counts as read although it lands
    // in no record.
    for (std::size_t at = 0; at < file.size(); at += kBlock) {
      blocks.push_back(std::min(at + kBlock, file.size()));
    }
    EXPECT_EQ(done, blocks);

    std::vector<std::string> want;
    for (const std::string& line : lines) {
      // substr cuts a long line and resize pads a short one: 214 v become 213, and an empty line
      // becomes 213 blanks.
      std::string record = line.substr(0, kWidth);
      record.resize(kWidth, ' ');
      want.push_back(record);
    }
    std::vector<std::string> data = Column("data");
    std::vector<std::string> fieldn = Column("fieldn");
    // Has to stop the test on a mismatch, because the loop below indexes the columns by the size
    // of `want`.
    ASSERT_EQ(data.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(data[i] + fieldn[i], want[i]) << "record " << i + 1;
    }
    EXPECT_TRUE(report_.asked().empty());
  }
}

// The line is 210 + 3 + 87 = 300 bytes. The 87 x fit no column and are dropped, and must not turn
// into a record of their own.
TEST_F(FixedWidthTest, LongLineFillsTheFieldsInColumnOrder) {
  MakeData();
  std::string line(210, 'd');
  line += "TAG";
  line += std::string(87, 'x');
  testutil::WriteAll(fs(), "in.txt", line + "\r\nnext\r\n");
  ASSERT_TRUE(db().ImportText("in.txt").ok());
  EXPECT_EQ(Column("data")[0], std::string(210, 'd'));
  EXPECT_EQ(Column("fieldn"), (std::vector<std::string>{"TAG", "   "}));
  EXPECT_EQ(text::Trim(Column("data")[1]), "next");
}

TEST_F(FixedWidthTest, ExportThroughAUniqueOrderAndImportBack) {
  // Without index files, the export visits records in record order and
  // skips records marked deleted.
  Make("cs", {{"country", "C", 80, 0}});
  AppendTexts("country", {"B", "A", "gone", "B"});
  ASSERT_TRUE(db().GoTo(3).ok());
  ASSERT_TRUE(db().Delete().ok());
  // Field names match without regard to case, and the unknown name is passed over without an
  // error.
  ASSERT_TRUE(db().ExportText("words", {"COUNTRY", "nosuch"}).ok());
  EXPECT_TRUE(db().Eof());
  std::string expected;
  // Three records of 80 bytes and CR LF, then one end mark: 3 * 82 + 1 = 247 bytes. Blanks at the
  // end of a field are written out in full.
  for (char c : {'B', 'A', 'B'}) {
    expected += c;
    expected.append(79, ' ');
    expected += "\r\n";
  }
  expected += '\x1a';
  EXPECT_EQ(Bytes("words.txt"), expected);

  // This table takes 50 + 10 + 6 = 66 bytes of each 80-byte line, so the last 14 are dropped. The
  // columns after `word` receive blanks from the exported field, and a numeric column of blanks
  // reads as 0.
  Make("words",
       {{"word", "C", 50, 0}, {"varname", "C", 10, 0}, {"varnr", "N", 6, 0}});
  ASSERT_TRUE(db().ImportText("words").ok());
  // The end mark written by the export must not come back as a fourth record.
  EXPECT_EQ(db().RecCount(), 3);
  ASSERT_TRUE(db().GoTo(2).ok());
  std::string a(50, ' ');
  a[0] = 'A';
  EXPECT_EQ(db().Text(F("word")), a);
  EXPECT_EQ(db().Text(F("varname")), std::string(10, ' '));
  EXPECT_EQ(db().Num(F("varnr")).value, 0);
}

// The columns are filled by position alone: 50 n fill `word`, the next 10 bytes go to `varname`
// and the last 5 to `varnr`. The number stays left-aligned with a blank after it, as in the file,
// and still reads as 12345.
TEST_F(FixedWidthTest, LongNameRunsIntoTheFollowingColumns) {
  Make("words",
       {{"word", "C", 50, 0}, {"varname", "C", 10, 0}, {"varnr", "N", 6, 0}});
  std::string name(50, 'n');
  name += "VARNAME...12345";
  name += "\r\n";
  testutil::WriteAll(fs(), "words.txt", name);
  ASSERT_TRUE(db().ImportText("words").ok());
  EXPECT_EQ(db().Text(F("varname")), "VARNAME...");
  EXPECT_EQ(db().Text(F("varnr")), "12345 ");
  EXPECT_EQ(db().Num(F("varnr")).value, 12345);
}

TEST_F(FixedWidthTest, ImportCopiesNumericColumnsRaw) {
  Make("w", {{"word", "C", 4, 0}, {"varnr", "N", 6, 0}});
  // The first line splits as abcd and efghij. The second splits as "xyz ", "  12AB" and one blank
  // beyond the 10 bytes of the record.
  testutil::WriteAll(fs(), "in.txt", "abcdefghij\r\nxyz   12AB \r\n");
  ASSERT_TRUE(db().ImportText("in").ok());
  ASSERT_TRUE(db().GoTo(1).ok());
  EXPECT_EQ(db().Text(F("varnr")), "efghij");
  EXPECT_EQ(db().Num(F("varnr")).value, 0);
  ASSERT_TRUE(db().GoTo(2).ok());
  EXPECT_EQ(db().Text(F("varnr")), "  12AB");
  // The value is taken from the leading digits, so the letters after 12 are kept in the text but
  // do not count.
  EXPECT_EQ(db().Num(F("varnr")).value, 12);
}

// The memo takes no bytes of the line: "abcd 1.5" gives 4 to `word` and the next 4 to `n`. Unlike
// the raw copy of the test before, the number is stored as a value, so it can fail to fit.
TEST_F(FixedWidthTest, ImportWithAMemoFieldStoresValues) {
  Make("w", {{"word", "C", 4, 0}, {"ab", "M", 10, 0}, {"n", "N", 4, 1}});
  testutil::WriteAll(fs(), "in.txt", "abcd 1.5\r\nxy  123 \r\n");
  // One answer for each of the two messages below. 123 with one decimal is "123.0", 5 characters
  // for a width of 4.
  report_.Reset("DQ");
  Status s = db().ImportText("in");
  EXPECT_TRUE(s.is_quit());
  EXPECT_EQ(report_.Messages(),
            (std::vector<std::string>{
                "Error DBFNTX/1021  Data width error: N",
                "Error BASE/1003  Variable does not exist: N"}));
  ASSERT_TRUE(db().GoTo(1).ok());
  EXPECT_EQ(db().Text(F("word")), "abcd");
  EXPECT_EQ(db().Text(F("n")), " 1.5");
  // Starts non-empty, so that the check proves Memo has set it.
  std::string memo = "x";
  ASSERT_TRUE(db().Memo(F("ab"), &memo).ok());
  EXPECT_EQ(memo, "");
}

// The passes of a window run inside the import, or (with records from
// before) after it, leave the same table as an
// import followed by one Eval per pass, over more records than one window.
TEST_F(FixedWidthTest, ImportWithPassesLeavesWhatEvalsAfterTheImportLeave) {
  std::string file;
  for (int i = 0; i < 25000; ++i) {
    // Gives three kinds of lines: blank tag, AU and TI. Only the TI lines are left alone by the
    // second pass below.
    file += i % 7 == 0 ? "   continued " : (i % 3 == 0 ? "AU Name " : "TI T ");
    file += std::to_string(i) + "\r\n";
  }
  testutil::WriteAll(fs(), "in.txt", file);
  Field data, fieldn;
  std::string value;
  // The first pass copies the 3-byte tag to `fieldn`; the second cuts it off `data` unless it is
  // "TI ". For a record the second must come after the first, since its condition reads the tag
  // just stored. "AU Name 3" ends up as "AU " and "Name 3".
  const RecordPass passes[] = {
      {[&]() -> Status {
         value.assign(text::Substr(db().Text(data), 1, 3));
         return db().Replace(fieldn, value);
       },
       nullptr},
      {[&]() -> Status {
         value.assign(text::Substr(db().Text(data), 4));
         return db().Replace(data, value);
       },
       [&]() { return db().Text(fieldn) != "TI "; }},
  };
  enum class Way { kEvals, kEvalPasses, kInImport };
  const struct {
    const char* name;
    Way way;
    int before;  // records there before the import
  } cases[] = {
      {"import, then an eval per pass", Way::kEvals, 0},
      {"import, then the passes by window", Way::kEvalPasses, 0},
      {"passes inside the import", Way::kInImport, 0},
      {"records from before", Way::kInImport, 2},
  };
  std::string expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeData();
    // The passes hold references to these two fields, so they must be looked up in the new table
    // before any pass runs.
    data = F("data");
    fieldn = F("fieldn");
    for (int i = 0; i < c.before; ++i) {
      ASSERT_TRUE(db().Append().ok());
      ASSERT_TRUE(db().Replace(data, "AU Before").ok());
    }
    if (c.way == Way::kInImport) {
      ASSERT_TRUE(db().ImportText("in", passes).ok());
    } else {
      ASSERT_TRUE(db().ImportText("in").ok());
      if (c.way == Way::kEvals) {
        for (const RecordPass& pass : passes) {
          ASSERT_TRUE(db().Eval(pass.action, pass.condition).ok());
        }
      } else {
        ASSERT_TRUE(db().EvalPasses(passes).ok());
      }
    }
    EXPECT_TRUE(db().Eof());
    EXPECT_EQ(db().RecCount(), 25000 + c.before);
    // Closed before its bytes are read, so that pending changes are in the file.
    ASSERT_TRUE(db().CloseAll().ok());
    std::string bytes = Bytes("data.dbf");
    std::string problem;
    EXPECT_TRUE(CheckTable(fs(), "data.dbf", &problem)) << problem;
    if (c.before == 0) {
      // The first case, with one Eval per pass, sets the reference for the others and has to stay
      // first.
      if (expected.empty()) expected = bytes;
      // Compared as a bool, because EXPECT_EQ would print both tables of over 5 MB.
      EXPECT_TRUE(bytes == expected) << "the table differs";
    } else {
      ASSERT_TRUE(db().Use("data").ok());
      ASSERT_TRUE(db().GoTo(1).ok());
      EXPECT_EQ(db().Text(F("fieldn")), "AU ");
      EXPECT_EQ(text::Trim(db().Text(F("data"))), "Before");
      ASSERT_TRUE(db().GoTo(c.before + 2).ok());
      EXPECT_EQ(db().Text(F("fieldn")), "TI ");
      EXPECT_EQ(text::Trim(db().Text(F("data"))), "TI T 1");
      ASSERT_TRUE(db().CloseAll().ok());
    }
  }
  EXPECT_TRUE(report_.asked().empty());
}

// Without records not even the end mark is written, but the file is still created.
TEST_F(FixedWidthTest, ExportOfAnEmptyTableWritesNothing) {
  Make("cs", {{"country", "C", 80, 0}});
  ASSERT_TRUE(db().ExportText("words", {}).ok());
  EXPECT_TRUE(testutil::Exists(fs(), "words.txt"));
  EXPECT_EQ(Bytes("words.txt"), "");
}

// The error names the file with its added extension. After the answer D the import returns ok and
// leaves the table empty.
TEST_F(FixedWidthTest, MissingTextFileIsAnSdfOpenError) {
  MakeData();
  report_.Reset("D");
  ASSERT_TRUE(db().ImportText("none").ok());
  EXPECT_EQ(report_.Messages(),
            std::vector<std::string>{"Error SDF/1001  Open error: none.txt"});
  EXPECT_EQ(db().RecCount(), 0);
}

}  // namespace
}  // namespace tablestore
