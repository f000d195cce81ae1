/*
 * Pins down how raw export bytes become lines that end in CR LF, block by block. NormalizeChunk is
 * checked against written-out results through Normalize, which chains it over a whole input, and
 * on random blocks against ReferenceChunk, which states the same rules one replacement at a time.
 * The fixture then runs the NormalizeInput step from data.txt to data2.txt in memory. Most of its
 * expected output comes from Normalize, so those tests cover reading, windows and writing rather
 * than the block rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "core/byte_files.h"
#include "core/faulty_file_system.h"
#include "tablestore/workspace.h"
#include "testutil/scripted_report.h"
#include "text/line_output.h"
#include "text/text.h"
#include "wos/normalize_chunk.h"
#include "wos/steps.h"

namespace wos {
namespace {

using std::string;

const string kSplit = "|||\r\n   ";  // marker, line end, continuation tag

string Blanks(std::size_t n) { return string(n, ' '); }
string Repeat(char c, std::size_t n) { return string(n, c); }

// Feeds `input` through the block rewrite the way the import reads it:
// each block with a look at the start of the next.
string Normalize(const string& input) {
  string out;
  // A start past the end has to give an empty view, because substr throws there and the look ahead
  // goes past the end on the last block.
  auto block = [&](std::size_t at) {
    return at < input.size() ? std::string_view(input).substr(at, kChunkSize)
                             : std::string_view();
  };
  // The loop ends on the first block shorter than kChunkSize. 250 bytes take blocks at 0, 100 and
  // 200; exactly 100 bytes take a second, empty block, which comes out as 100 blanks and the
  // marker.
  for (std::size_t at = 0;; at += kChunkSize) {
    if (NormalizeChunk(block(at), &out, OpensWithLf(block(at + kChunkSize)))) {
      return out;
    }
  }
}

struct Case {
  const char* name;
  string input;
  string expected;
};

TEST(NormalizeChunk, LineEndsAndSplits) {
  const string a99 = Repeat('a', 99);
  // A CR at byte 100 is dropped when the next block opens with LF, since that LF is turned into a
  // full pair by itself. If the CR was the block's sole line end, the block now has none and gets
  // the split marker, so 99 a's end in "|||". With no LF to follow, the CR stays and is treated
  // like any other in the block.
  const Case cases[] = {
      {"crlf copied unchanged", "PT J\r\nAU Smith, J\r\nER\r\n",
       "PT J\r\nAU Smith, J\r\nER\r\n"},
      {"lf becomes crlf", "PT J\nAU Smith, J\nER\n",
       "PT J\r\nAU Smith, J\r\nER\r\n"},
      {"cr becomes crlf", "PT J\rAU Smith, J\rER\r",
       "PT J\r\nAU Smith, J\r\nER\r\n"},
      {"lone cr and lone lf", "a\rb\nc\n", "a\r\nb\r\nc\r\n"},
      {"crlf with a lone lf", "a\r\nb\nc\r\n", "a\r\nb\r\nc\r\n"},
      {"crlf keeps a lone cr as text", "a\rb\r\n", "a\rb\r\n"},
      {"cr cr lf stays", "a\r\nb\r\r\n", "a\r\nb\r\r\n"},
      {"two crs not before lf become one", "a\r\r b\r\n", "a\r b\r\n"},
      {"blanks before the last line end stay", "abc   \r\n", "abc   \r\n"},
      {"trailing blanks of the file go", "x\r\nabc   ", "x\r\nabc"},
      {"empty file", "", Blanks(100) + "|||\r\n"},
      {"line of 250 bytes",
       Repeat('a', 100) + Repeat('b', 100) + Repeat('c', 50),
       Repeat('a', 100) + kSplit + Repeat('b', 100) + kSplit + Repeat('c', 50) +
           Blanks(50) + "|||\r\n"},
      {"exact multiple of 100 ending in a line end", Repeat('a', 98) + "\r\n",
       Repeat('a', 98) + "\r\n" + Blanks(100) + "|||\r\n"},
      {"crlf cut at byte 100 with another line end",
       "x\r\n" + Repeat('a', 96) + "\r\nnext\r\n",
       "x\r\n" + Repeat('a', 96) + "\r\nnext\r\n"},
      {"crlf cut at byte 100 as the only line end", a99 + "\r\nnext\r\n",
       a99 + kSplit + "\r\nnext\r\n"},
      {"cr line end at byte 100 stays a line end", a99 + "\rnext\r",
       a99 + "\r\nnext\r\n"},
      {"cr line end at byte 100 of a file of 100 bytes", a99 + "\r",
       a99 + "\r\n" + Blanks(100) + "|||\r\n"},
      {"crlf cut at byte 100 after a mark in the next block",
       a99 + "\r\xFF\nnext\r\n", a99 + kSplit + "\r\nnext\r\n"},
      {"lone cr at byte 100 beside crlf stays text",
       "x\r\n" + Repeat('a', 96) + "\rnext\r\n",
       "x\r\n" + Repeat('a', 96) + "\rnext\r\n"},
      {"nul and control bytes are text", string("a\0b\x01\r\n", 6),
       string("a\0b\x01\r\n", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Normalize(c.input), c.expected);
  }
}

// EF, BB and BF go only as a whole sequence, since each also occurs in ordinary letters, while FF
// and FE go wherever they stand. The sample text is broken after \xED because the hex escape would
// otherwise take in the a.
TEST(NormalizeChunk, RemovesWholeByteOrderMarksOnly) {
  const string bom = "\xEF\xBB\xBF";
  // UTF-8 text whose encodings hold BB, BF and ED; cp1252 'í' is ED.
  const string utf8 =
      "AU Sz\xC5\xBB\xC3\xB3\xC5\x82ta; Z\xC3\xBBrich \xC2\xBF "
      "\xE4\xB8\xBB \xED\x95\x9C Garc\xED"
      "a \xEF";
  const Case cases[] = {
      {"utf-8 mark at the start", bom + "PT J\r\n", "PT J\r\n"},
      {"utf-8 mark in the middle", "a\r\n" + bom + "b\r\n", "a\r\nb\r\n"},
      {"utf-16 marks", "\xFF\xFEPT J\r\n\xFE\xFF", "PT J\r\n"},
      {"utf-8 and single-byte letters intact", utf8 + "\r\n", utf8 + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Normalize(c.input), c.expected);
  }
}

// A block shortened by the mark removal keeps its CR at byte 100; what the
// next block's LF then makes of it depends on whether the block has a CR LF.
TEST(NormalizeChunk, CrAtByte100OfABlockShortenedByAMark) {
  const string bom = "\xEF\xBB\xBF";
  // The mark takes 3 bytes, so 97 remain and the CR is no longer at byte 100 to be dropped. The
  // block has a CR LF, so the CR stays as text and the next block's LF gains one of its own.
  EXPECT_EQ(Normalize(bom + "x\r\n" + Repeat('a', 93) + "\r\nnext\r\n"),
            "x\r\n" + Repeat('a', 93) + "\r\r\nnext\r\n");
  // Here the CR is the block's sole line end and becomes CR LF, so the LF that follows makes an
  // empty line.
  EXPECT_EQ(Normalize(bom + Repeat('a', 96) + "\r\nnext\r\n"),
            Repeat('a', 96) + "\r\n\r\nnext\r\n");
}

// The block rewrite written out step by step with the text primitives, to
// check the single-pass version against.
string ReferenceChunk(std::string_view read) {
  string chunk(read);
  chunk.resize(kChunkSize, ' ');
  // The whole mark is searched for first: in EF FF BB BF the other three bytes stay, because they
  // come together only after this search.
  chunk = text::Strtran(chunk, "\xEF\xBB\xBF", "");
  chunk = text::Strtran(chunk, "\xFF", "");
  chunk = text::Strtran(chunk, "\xFE", "");
  if (chunk.size() == kChunkSize && chunk.back() == '\r') chunk.pop_back();
  // Taken once, after a CR at byte 100 is gone and before any line end is replaced, as it decides
  // whether a lone CR is a line end or text.
  bool has_cr_lf = chunk.find("\r\n") != string::npos;
  if (chunk.find('\r') != string::npos && !has_cr_lf) {
    chunk = text::Strtran(chunk, "\r", "\r\n");
  } else if (chunk.find('\n') != string::npos && !has_cr_lf) {
    chunk = text::Strtran(chunk, "\n", "\r\n");
  }
  // This gives the LF of a finished pair a second CR, which the next step folds: CR LF becomes CR
  // CR LF and then CR LF again. CR CR LF grows to three CRs, of which the first two fold, so it
  // comes out unchanged.
  chunk = text::Strtran(chunk, "\n", "\r\n");
  chunk = text::Strtran(chunk, "\r\r", "\r");
  if (chunk.find('\n') == string::npos) chunk += kSplit;
  // Trimming comes last, so it takes the blanks of the continuation tag but not the padding in
  // front of the marker.
  if (read.size() < kChunkSize) chunk = string(text::Trim(chunk));
  return chunk;
}

TEST(NormalizeChunk, MatchesTheStepByStepRewriteOnRandomBlocks) {
  std::mt19937 random(11);
  const char alphabet[] = {'\r',   '\n',   ' ',    'a',    '\xEF',
                           '\xBB', '\xBF', '\xFF', '\xFE', '\0'};
  for (int round = 0; round < 50000; ++round) {
    std::size_t n =
        random() % 4 == 0 ? kChunkSize : random() % (kChunkSize + 1);
    string block(n, ' ');
    // Mostly few kinds of line end per block, as real files have.
    unsigned kinds = 2 + random() % (sizeof alphabet - 2);
    for (char& c : block) {
      c = random() % 3 == 0 ? alphabet[random() % kinds] : 'x';
    }
    if (random() % 8 == 0 && n >= 3)
      block.replace(random() % (n - 2), 3, "\xEF\xBB\xBF");
    string out;
    // Without the third argument a full block loses a CR at its end, which matches ReferenceChunk,
    // where the next block is not looked at.
    NormalizeChunk(block, &out);
    ASSERT_EQ(out, ReferenceChunk(block)) << testing::PrintToString(block);
  }
}

// Whatever the bytes, every line end is CR LF and no line is longer than
// 202 bytes.
TEST(NormalizeChunk, RandomBytesKeepTheLineRules) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    string input(random() % 1000, '\0');
    for (char& c : input) {
      unsigned r = random() % 8;
      c = r == 0 ? '\r' : r == 1 ? '\n' : static_cast<char>(random());
    }
    string out = Normalize(input);
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] != '\n') continue;
      ASSERT_GT(i, 0u);
      ASSERT_EQ(out[i - 1], '\r') << "round " << round << " at " << i;
      // The longest line starts after an LF at byte 1 of a block: the 99 bytes left get no marker,
      // as the block has a line end, and the next block can add 100 bytes and "|||", which makes
      // 202.
      ASSERT_LE(i - 1 - line_start, 202u) << "round " << round;
      line_start = i + 1;
    }
    ASSERT_LE(out.size() - line_start, 202u);
  }
}

class NormalizeInputTest : public testing::Test {
 protected:
  // Writes straight to mem_, past fs_, so that preparing files does not use up the write limit.
  void Put(const string& name, const string& bytes) {
    std::unique_ptr<core::File> file;
    ASSERT_EQ(mem_->Create(name, &file), 0);
    ASSERT_EQ(file->WriteAt(
                  0, std::span<const std::uint8_t>(
                         reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         bytes.size())),
              0);
  }
  string Get(const string& name) {
    std::unique_ptr<core::File> file;
    if (mem_->Open(name, core::OpenMode::kReadShared, &file) != 0) {
      return "<missing>";
    }
    std::uint64_t size = 0;
    EXPECT_EQ(file->Size(&size), 0);
    string bytes(size, '\0');
    std::size_t got = 0;
    EXPECT_EQ(
        file->ReadAt(0,
                     std::span<std::uint8_t>(
                         reinterpret_cast<std::uint8_t*>(bytes.data()), size),
                     &got),
        0);
    return bytes;
  }
  core::Status RunStep() {
    tablestore::Workspace db(fs_, report_);
    text::LineOutput out(fs_, report_, nullptr);
    core::ByteFiles files(fs_, report_);
    Context ctx{fs_, report_, db, out, files};
    return NormalizeInput(ctx);
  }

  // Has to be declared before fs_, which is initialized from *mem_.
  std::unique_ptr<core::FileSystem> mem_ = core::NewMemoryFileSystem();
  core::FaultyFileSystem fs_{*mem_};
  testutil::ScriptedReport report_;
};

TEST_F(NormalizeInputTest, RewritesAWholeFileBlockByBlock) {
  string input;
  for (int i = 0; i < 3000; ++i) {
    input += "AU Author " + std::to_string(i) + "\n";
  }
  input += Repeat('x', 450) + "\n";
  Put("data.txt", input);
  // The input is 44,341 bytes, so this older file is longer than the new output, and a tail not
  // cut off would show in the comparison.
  Put("data2.txt", "left from an earlier run, longer than the new file " +
                       Repeat('z', 200000));
  ASSERT_TRUE(RunStep().ok());
  EXPECT_EQ(Get("data2.txt"), Normalize(input));
  EXPECT_EQ(Get("data.txt"), input);
  EXPECT_TRUE(report_.asked().empty());
}

// The file is read and rewritten a window of blocks at a time, several
// windows at once: sizes about the window's, and a CR LF pair, a mark and
// a lone CR cut by a window's edge, rewrite as block by block.
TEST_F(NormalizeInputTest, WindowEdgesRewriteAsBlockByBlock) {
  const std::size_t window = kWindowBlocks * kChunkSize;
  std::mt19937 random(7);
  auto text = [&](std::size_t n) {
    const string alphabet = "AU Smith, J\n\r\n\xEF\xBB\xBF abc";
    string bytes(n, ' ');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    return bytes;
  };
  struct Edge {
    const char* name;
    std::size_t size;
    std::size_t at;  // where `bytes` go
    string bytes;
  };
  // Offset window - 1 is the last byte of the first window, so "\r\n" puts its CR there and its LF
  // at the start of the second. Rows with no bytes vary just the size.
  const Edge edges[] = {
      {"one short of a window", window - 1, 0, ""},
      {"one window", window, 0, ""},
      {"one past a window", window + 1, 0, ""},
      {"CR LF cut by the edge", 2 * window + 30, window - 1, "\r\n"},
      {"lone CR at the edge", 2 * window + 30, window - 1, "\rx"},
      {"mark before the LF after the edge", window + 300, window - 1,
       "\r\xEF\xBB\xBF\n"},
      {"more windows than in hand", 9 * window + 77, 5 * window - 1, "\r\n"},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.name);
    string input = text(e.size);
    input.replace(e.at, e.bytes.size(), e.bytes);
    Put("data.txt", input);
    ASSERT_TRUE(RunStep().ok());
    // Where the files part, not a diff of megabytes.
    const string got = Get("data2.txt");
    const string want = Normalize(input);
    // Both iterators have to reach their ends, so a file that is merely a prefix of the other
    // fails too.
    auto [g, w] =
        std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    EXPECT_TRUE(g == got.end() && w == want.end())
        << "differs at byte " << (g - got.begin()) << " of " << got.size()
        << " (" << want.size() << " wanted)";
  }
}

// A missing data.txt counts as an empty one: the step succeeds and writes the padded block of
// blanks.
TEST_F(NormalizeInputTest, MissingInputGivesTheEmptyLine) {
  ASSERT_TRUE(RunStep().ok());
  EXPECT_EQ(Get("data2.txt"), Blanks(100) + "|||\r\n");
}

TEST_F(NormalizeInputTest, FullDiskReportsWriteErrorAndQuits) {
  Put("data.txt", Repeat('a', 200000));
  // The limit counts from what fs_ has written so far, leaving room for 1000 bytes where the
  // output needs more than 200,000.
  fs_.SetWriteLimit(fs_.bytes_written() + 1000);
  core::Status s = RunStep();
  ASSERT_TRUE(s.is_quit());
  ASSERT_EQ(report_.asked().size(), 1u);
  EXPECT_EQ(report_.asked()[0].Message(),
            "Error BASE/1011  Write error: data2.txt");
  EXPECT_EQ(report_.asked()[0].os_code, 28);
  EXPECT_FALSE(report_.asked()[0].can_retry);
  EXPECT_FALSE(report_.asked()[0].can_default);
}

}  // namespace
}  // namespace wos
