// The console screen as the run sees it: a grid of 80 by 25 cells, each
// holding one byte and one colour, and a cursor. Positioned writes, the
// answer field, the error box and console text (line output) all draw into
// this model; a renderer (terminal.h) shows it on a real terminal or as
// plain text.
#ifndef AFFILNET_APP_SCREEN_H_
#define AFFILNET_APP_SCREEN_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace app {

enum class Colour : std::uint8_t {
  kStandard,      // light on dark
  kField,         // the answer field: reverse video
  kBox,           // the error box: bright white on red
  kBoxHighlight,  // the highlighted button: bright white on blue
};

struct Cell {
  unsigned char ch = ' ';
  Colour colour = Colour::kStandard;
  bool operator==(const Cell&) const = default;
};

// Told about every change, so that a renderer can follow the screen.
class ScreenListener {
 public:
  virtual ~ScreenListener() = default;
  virtual void Changed() = 0;  // after any change of cells or cursor
  virtual void Cleared() {}
  // A positioned write of `text` that started at (row, col).
  virtual void Wrote(int /*row*/, int /*col*/, std::string_view /*text*/) {}
  // Console text (line output), as written.
  virtual void ConsoleWrote(std::string_view /*bytes*/) {}
  // Show everything now: a long step without screen output follows.
  virtual void Flush() {}
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kBottomRow = kRows - 1;

  void set_listener(ScreenListener* listener) { listener_ = listener; }

  // Every cell a blank in the standard colour; cursor to (0, 0).
  void Clear();
  // Moves the cursor; positions outside the grid are brought inside.
  void SetPos(int row, int col);
  int row() const { return row_; }
  // kCols right after a byte was written into the last column: the next
  // byte goes to the start of the next row.
  int col() const { return col_; }

  // DEVOUT: `text` from the cursor in `colour`, each byte one cell (no
  // control characters are interpreted); past the last column the text
  // goes on at the start of the next row, below the bottom row the screen
  // scrolls. The cursor stands after the last byte.
  void Write(std::string_view text, Colour colour = Colour::kStandard);
  // Console text: CR to column 0, LF one row down (scrolling at the
  // bottom), other bytes as cells in the standard colour, wrapping at the
  // last column.
  void WriteConsole(std::string_view bytes);
  // Sets one cell without moving the cursor and without telling the
  // listener's text hooks (for fields and boxes that are redrawn).
  void Put(int row, int col, unsigned char ch, Colour colour);

  // Makes the listener show the screen as it is now, before a long step
  // that writes nothing on it.
  void Flush() {
    if (listener_ != nullptr) listener_->Flush();
  }

  const Cell& at(int row, int col) const { return cells_[row][col]; }
  // The bytes of a row, all kCols of them.
  std::string RowText(int row) const;

 private:
  void PutAtCursor(unsigned char ch, Colour colour);
  void LineFeed();
  void Notify() {
    if (listener_ != nullptr) listener_->Changed();
  }

  std::array<std::array<Cell, kCols>, kRows> cells_{};
  int row_ = 0;
  int col_ = 0;
  ScreenListener* listener_ = nullptr;
};

}  // namespace app

#endif  // AFFILNET_APP_SCREEN_H_
