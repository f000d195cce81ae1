// The two ways the screen model reaches the user and keys come back.
//
// On a terminal (standard input and output both ttys) the model is drawn
// with ANSI sequences, sending only the cells that changed; during heavy
// output it is drawn at most every few hundredths of a second, and always
// before a key is read and at the end. Keys come from the tty in raw mode.
//
// A terminal also shows the progress row (progress_row.h) on its bottom
// row, over the screen: the model never holds it.
//
// Without a terminal, standard output gets only the text written to the
// screen, in order, without escape codes, and keys are bytes of standard
// input; there is no progress row. When standard output alone is a
// terminal, the text's control bytes are drawn as ForTerminal says. The
// terminal's own state is restored on every exit, including the signals that
// end the run.
#ifndef AFFILNET_APP_TERMINAL_H_
#define AFFILNET_APP_TERMINAL_H_

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "app/keys.h"
#include "app/screen.h"

namespace app {

class Terminal : public ScreenListener, public KeySource {
 public:
  // ReadKey draws what is pending, then waits for one key.
  // Text meant only for the plain form (the error report as text); a
  // terminal draws the box into the screen instead and ignores it.
  virtual void Note(std::string_view text) = 0;
  virtual bool plain() const = 0;
  // Shows `row` on the bottom row in place of what the screen holds there,
  // until an empty `row` takes it away; reading a key and Restore take it
  // away as well. Drawn at once. A plain terminal ignores it.
  virtual void ShowProgressRow(std::string_view /*row*/) {}
  // Mouse clicks reported as keys (a terminal only), while the error box
  // is shown; off again on every exit.
  virtual void SetMouse(bool /*on*/) {}
  // Draws what is pending and gives the terminal back as it was found.
  // The screen keeps what it shows. Safe to call more than once.
  virtual void Restore() = 0;
};

// The glyph a terminal is sent for a control byte of the text, so that no
// escape sequence of the data (a window title, a cleared screen) reaches
// it: a blank for C0 and DEL, '?' for 0x80 to 0x9F; 0 for any other byte.
char ControlGlyph(unsigned char ch);
// `bytes` with every control byte but the line end written as its glyph:
// the plain form's output when standard output is a terminal. Output to a
// file or a pipe keeps its bytes as they are.
std::string ForTerminal(std::string_view bytes);

// Real terminal on file descriptors 0 and 1. REQUIRES: both are ttys.
std::unique_ptr<Terminal> NewTtyTerminal(const Screen& screen);
// Plain text on file descriptor 1, keys from file descriptor 0.
std::unique_ptr<Terminal> NewPlainTerminal(const Screen& screen);

// The ANSI drawing of a screen, kept apart for tests: remembers what the
// terminal shows and returns the bytes that bring it up to `screen`.
class AnsiPainter {
 public:
  // The bytes that clear the terminal and make it match a blank screen.
  std::string Reset();
  // With a `bottom_row`, the bottom row shows it (cut or blank-padded to
  // the width, reverse video) instead of the screen's row.
  std::string Paint(const Screen& screen, std::string_view bottom_row = {});

 private:
  Cell shown_[Screen::kRows][Screen::kCols];
  int cursor_row_ = -1;  // where the terminal's cursor was left
  int cursor_col_ = -1;
};

// The plain form of the screen's text, kept apart for tests: turns the
// screen's text events into lines of output.
class PlainText {
 public:
  // Each returns the bytes to send to standard output.
  std::string Cleared();
  std::string Wrote(int row, int col, std::string_view text);
  std::string ConsoleWrote(std::string_view bytes, int row_after,
                           int col_after);
  std::string Note(std::string_view text);

 private:
  bool at_line_start_ = true;
  int row_ = 0;  // screen position after the last text sent
  int col_ = 0;
};

}  // namespace app

#endif  // AFFILNET_APP_TERMINAL_H_
