/*
 * Checks a text screen held in memory and two ways of sending it out. Screen holds coloured cells
 * and a cursor that both console and positioned writes move. AnsiPainter remembers what it sent,
 * so one painter has to see the paints in order and returns only the difference since the last.
 * PlainText is told of each write as it happens and turns the sequence into plain lines.
 */
#include "app/screen.h"

#include <gtest/gtest.h>

#include "app/terminal.h"

namespace app {
namespace {

TEST(Screen, ConsoleTextMovesWrapsAndScrolls) {
  Screen screen;
  // CR LF goes to row 1, "ab" fills columns 0 and 1, and the lone CR returns to column 0, so "c"
  // replaces "a" and the cursor ends at column 1.
  screen.WriteConsole("\r\nab\rc");
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "cb ");
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.col(), 1);
  // A full row leaves the cursor waiting; the next byte wraps.
  screen.SetPos(2, 0);
  screen.WriteConsole(std::string(80, 'x'));
  EXPECT_EQ(screen.row(), 2);
  screen.WriteConsole("y");
  EXPECT_EQ(screen.at(3, 0).ch, 'y');
  // Below the bottom row the screen scrolls up by one row.
  screen.SetPos(Screen::kBottomRow, 0);
  screen.WriteConsole("last\r\nnew");
  EXPECT_EQ(screen.RowText(Screen::kBottomRow - 1).substr(0, 4), "last");
  EXPECT_EQ(screen.RowText(Screen::kBottomRow).substr(0, 4), "new ");
  EXPECT_EQ(screen.RowText(0).substr(0, 3), "cb ");  // row 1 moved up
}

TEST(Screen, PositionedWriteTakesBytesLiterallyAndClearResets) {
  Screen screen;
  screen.SetPos(16, 1);
  screen.Write("Q\r\n?", Colour::kField);
  EXPECT_EQ(screen.RowText(16).substr(0, 6), " Q\r\n? ");
  EXPECT_EQ(screen.at(16, 1).colour, Colour::kField);
  EXPECT_EQ(screen.col(), 5);
  screen.Clear();
  EXPECT_EQ(screen.at(16, 1), Cell{});
  EXPECT_EQ(screen.row(), 0);
  EXPECT_EQ(screen.col(), 0);
}

TEST(AnsiPainter, SendsOnlyWhatChanged) {
  Screen screen;
  AnsiPainter painter;
  EXPECT_EQ(painter.Reset(), "\x1b[0m\x1b[H\x1b[2J");
  screen.SetPos(16, 52);
  screen.Write("N", Colour::kField);
  std::string first = painter.Paint(screen);
  // Terminal positions count from 1, so row 16, column 52 goes out as 17;53.
  EXPECT_NE(first.find("\x1b[17;53H\x1b[0;7mN"), std::string::npos) << first;
  EXPECT_EQ(painter.Paint(screen), "");  // nothing changed
  screen.SetPos(0, 0);
  screen.Write("\xE9");  // Latin-1 byte: one column, sent as UTF-8
  std::string second = painter.Paint(screen);
  EXPECT_NE(second.find("\x1b[1;1H\x1b[0m\xC3\xA9"), std::string::npos);
  EXPECT_EQ(second.find('N'), std::string::npos);
}

TEST(PlainText, ShowsScreenTextInOrderWithoutEscapes) {
  PlainText plain;
  std::string out;
  // The numbers give the cursor after the write: two line ends from row 0 lead to row 2, column 0.
  out += plain.ConsoleWrote("\r\n   Intro\r\n", 2, 0);
  out += plain.Wrote(16, 1, "Question? ");
  out += plain.Wrote(16, 12, "N");  // same row further right: padded
  out += plain.Cleared();
  out += plain.Wrote(10, 10, "Message");
  out += plain.ConsoleWrote("\r\nPress", 11, 5);
  out += plain.ConsoleWrote("x", 11, 6);
  out += plain.Note("Error X/1  y\n[Quit]");
  EXPECT_EQ(out,
            "\n   Intro\n Question?  N\n          Message\nPressx\n"
            "Error X/1  y\n[Quit]\n");
}

}  // namespace
}  // namespace app
