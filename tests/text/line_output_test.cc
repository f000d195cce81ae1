/*
 * Drives LineOutput against an in-memory file system and compares the exact bytes that reach the
 * alternate file, the printer file and the console. QOut puts a line break before its text and
 * QQOut writes the text alone, which decides where the breaks stand in the expected strings. The
 * error tests first set a fault and a script of answers, then check the returned status and the
 * error that was recorded.
 */
#include "text/line_output.h"

#include <gtest/gtest.h>

#include <string>

#include "core/faulty_file_system.h"
#include "testutil/scripted_report.h"

namespace text {
namespace {

class RecordingConsole : public ConsoleSink {
 public:
  void WriteConsole(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

class LineOutputTest : public testing::Test {
 protected:
  std::string Contents(const std::string& name) {
    std::unique_ptr<core::File> file;
    // Reads from the memory file system underneath `fs_`, so faults set for the code under test do
    // not touch the check.
    if (mem_->Open(name, core::OpenMode::kReadShared, &file) != 0) {
      // A marker rather than an empty string, so that a file never created differs from one
      // created with nothing in it.
      return "<missing>";
    }
    std::uint64_t size = 0;
    EXPECT_EQ(file->Size(&size), 0);
    std::string bytes(size, '\0');
    std::size_t got = 0;
    EXPECT_EQ(file->ReadAt(0,
                           std::span<std::uint8_t>(
                               reinterpret_cast<std::uint8_t*>(bytes.data()),
                               bytes.size()),
                           &got),
              0);
    return bytes;
  }

  std::unique_ptr<core::FileSystem> mem_ = core::NewMemoryFileSystem();
  // Wraps `mem_`, which therefore has to be declared first.
  core::FaultyFileSystem fs_{*mem_};
  testutil::ScriptedReport report_;
  RecordingConsole console_;
};

TEST_F(LineOutputTest, FramesTheFilesTheStagesWrite) {
  LineOutput out(fs_, report_, &console_);
  // wc10.vec: console off, QOUT lines, ends with a bare QOUT.
  out.SetConsole(false);
  ASSERT_TRUE(out.SetAlternateFile("wc10.vec").ok());
  out.SetAlternate(true);
  ASSERT_TRUE(out.QOut("*Vertices 2").ok());
  ASSERT_TRUE(out.QOut("1").ok());
  ASSERT_TRUE(out.QOut().ok());
  ASSERT_TRUE(out.ClearAll().ok());
  // The break comes before each text, so the file opens with one and the bare QOut supplies the
  // one after "1". Closing adds the end mark 0x1a.
  EXPECT_EQ(Contents("wc10.vec"), "\r\n*Vertices 2\r\n1\r\n\x1a");

  // temp.txt: printer file, ".prn" never added to a name with extension,
  // no end mark.
  ASSERT_TRUE(out.SetPrinterFile("temp.txt").ok());
  out.SetPrinter(true);
  ASSERT_TRUE(out.QOut("a").ok());
  ASSERT_TRUE(out.QOut("b").ok());
  ASSERT_TRUE(out.SetPrinterFile("").ok());
  // Nothing follows "b": its line break went in front, and a printer file gets no end mark.
  EXPECT_EQ(Contents("temp.txt"), "\r\na\r\nb");

  // mtrx.net: console on, first write QQOUT; the screen gets the same bytes.
  out.SetConsole(true);
  ASSERT_TRUE(out.SetAlternateFile("mtrx.net").ok());
  out.SetAlternate(true);
  ASSERT_TRUE(out.QQOut("*Vertices 3").ok());
  ASSERT_TRUE(out.QQOut("").ok());
  ASSERT_TRUE(out.QOut("1 2 1").ok());
  ASSERT_TRUE(out.QOut().ok());
  ASSERT_TRUE(out.CloseAll().ok());
  // The first write was a QQOut, so no line break stands at the start.
  EXPECT_EQ(Contents("mtrx.net"), "*Vertices 3\r\n1 2 1\r\n\x1a");
  // The end mark belongs to the file alone and is not shown on the screen.
  EXPECT_EQ(console_.text, "*Vertices 3\r\n1 2 1\r\n");
  EXPECT_TRUE(report_.asked().empty());
}

TEST_F(LineOutputTest, EmptyFilesAndDefaultExtensions) {
  // Without a console the output goes to the files only.
  LineOutput out(fs_, report_, nullptr);
  ASSERT_TRUE(out.SetAlternateFile("batch").ok());
  ASSERT_TRUE(out.SetPrinterFile("list").ok());
  // Setting a new alternate file closes the first with its end mark.
  ASSERT_TRUE(out.SetAlternateFile("second.txt", /*end_mark=*/false).ok());
  // The name had no extension and received ".txt". The end mark is written even though no text
  // was.
  EXPECT_EQ(Contents("batch.txt"), "\x1a");
  ASSERT_TRUE(out.CloseAll().ok());
  // A printer file without an extension receives ".prn".
  EXPECT_EQ(Contents("list.prn"), "");
  EXPECT_EQ(Contents("second.txt"), "");  // opened without end mark
}

TEST_F(LineOutputTest, SwitchesDecideWhatEachChannelReceives) {
  LineOutput out(fs_, report_, &console_);
  ASSERT_TRUE(out.SetAlternateFile("alt.txt").ok());
  ASSERT_TRUE(out.QOut("unseen by the file").ok());  // alternate still off
  out.SetAlternate(true);
  out.SetConsole(false);
  ASSERT_TRUE(out.QOut("one").ok());
  out.SetAlternate(false);
  ASSERT_TRUE(out.QOut("screen off, file off").ok());
  out.SetAlternate(true);
  // The line dropped just before left no break in the file, so this text continues the line "one".
  ASSERT_TRUE(out.QQOut(" two").ok());
  ASSERT_TRUE(out.ClearAll().ok());
  // Clear all switched alternate output off: a new file gets nothing.
  ASSERT_TRUE(out.SetAlternateFile("after.txt").ok());
  ASSERT_TRUE(out.QOut("x").ok());
  ASSERT_TRUE(out.CloseAll().ok());
  EXPECT_EQ(Contents("alt.txt"), "\r\none two\x1a");
  EXPECT_EQ(Contents("after.txt"), "\x1a");
  // The console was switched off before "one" and ClearAll did not switch it on again, so "x" is
  // missing here too.
  EXPECT_EQ(console_.text, "\r\nunseen by the file");
}

TEST_F(LineOutputTest, CreateErrorRetriesThenDefaultDropsOutput) {
  // Creating the file fails with code 13 on both tries. "R" answers the first failure and tries
  // again; "D" answers the second and goes on without the file, which makes two questions.
  fs_.Inject({core::FaultOp::kCreate, "mtrx", 1, 2, 13});
  testutil::ScriptedReport report("RD");
  LineOutput out(fs_, report, &console_);
  // Choosing Default counts as success for the caller, and later output still reaches the console.
  ASSERT_TRUE(out.SetAlternateFile("mtrx.net").ok());
  ASSERT_EQ(report.asked().size(), 2u);
  const core::Error& e = report.asked()[0];
  EXPECT_EQ(e.Message(), "Error TERM/2013  Create error: mtrx.net");
  EXPECT_EQ(e.os_code, 13);
  EXPECT_TRUE(e.can_retry);
  EXPECT_TRUE(e.can_default);
  out.SetAlternate(true);
  ASSERT_TRUE(out.QOut("dropped from the file").ok());
  EXPECT_EQ(Contents("mtrx.net"), "<missing>");
  EXPECT_EQ(console_.text, "\r\ndropped from the file");
}

TEST_F(LineOutputTest, PrinterCreateQuitTravelsBack) {
  fs_.Inject({core::FaultOp::kCreate, "", 1, 1, 28});
  testutil::ScriptedReport report("Q");
  LineOutput out(fs_, report, nullptr);
  core::Status s = out.SetPrinterFile("temp");
  EXPECT_TRUE(s.is_quit());
  // The message shows the extension already added to "temp".
  EXPECT_EQ(s.error().Message(), "Error TERM/2014  Create error: temp.prn");
}

TEST_F(LineOutputTest, FailedWriteReportsWriteErrorQuitOnly) {
  // The line below needs 2 bytes for the break and 19 for its text, 21 in all, which is more than
  // this limit.
  fs_.SetWriteLimit(10);
  testutil::ScriptedReport report("Q");
  LineOutput out(fs_, report, nullptr);
  ASSERT_TRUE(out.SetAlternateFile("mtrx.net").ok());
  out.SetAlternate(true);
  ASSERT_TRUE(out.QOut("more than ten bytes").ok());  // still buffered
  // The buffered bytes are written while closing, so the error comes out of CloseAll and not out
  // of the QOut that produced them.
  core::Status s = out.CloseAll();
  ASSERT_TRUE(s.is_quit());
  ASSERT_EQ(report.asked().size(), 1u);
  const core::Error& e = report.asked()[0];
  EXPECT_EQ(e.Message(), "Error TERM/1011  Write error: mtrx.net");
  EXPECT_EQ(e.os_code, 28);
  // Neither retry nor default is offered for a failed write, which leaves quitting as the answer.
  EXPECT_FALSE(e.can_retry);
  EXPECT_FALSE(e.can_default);
}

TEST_F(LineOutputTest, LargeOutputReachesTheFileWhole) {
  LineOutput out(fs_, report_, nullptr);
  ASSERT_TRUE(out.SetAlternateFile("big.txt").ok());
  out.SetAlternate(true);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    // Each line carries its own number, so a lost, repeated or misplaced piece of the roughly
    // 229,000 bytes makes the comparison fail.
    std::string line = "line " + std::to_string(i);
    ASSERT_TRUE(out.QOut(line).ok());
    expected += "\r\n" + line;
  }
  ASSERT_TRUE(out.CloseAll().ok());
  EXPECT_EQ(Contents("big.txt"), expected + "\x1a");
}

}  // namespace
}  // namespace text
