/*
 * Changes the cell grid and cursor, then tells the listener. Both text writers go through
 * PutAtCursor, which wraps and scrolls through LineFeed. Neither helper notifies, so a write of
 * many bytes ends in one Changed call.
 */
#include "app/screen.h"

#include <algorithm>

namespace app {

void Screen::Clear() {
  for (auto& row : cells_) row.fill(Cell{});
  row_ = 0;
  col_ = 0;
  if (listener_ != nullptr) listener_->Cleared();
  Notify();
}

void Screen::SetPos(int row, int col) {
  row_ = std::clamp(row, 0, kBottomRow);
  col_ = std::clamp(col, 0, kCols - 1);
  Notify();
}

void Screen::LineFeed() {
  if (row_ < kBottomRow) {
    ++row_;
    return;
  }
  // Rows 1 to 24 move up one; the bottom row keeps its old cells until blanked.
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_[kBottomRow].fill(Cell{});
}

void Screen::PutAtCursor(unsigned char ch, Colour colour) {
  // The wrap waits for the next byte: filling column 79 leaves col_ at 80, so a full bottom row
  // does not scroll yet.
  if (col_ >= kCols) {
    col_ = 0;
    LineFeed();
  }
  cells_[row_][col_] = Cell{ch, colour};
  ++col_;
}

void Screen::Write(std::string_view text, Colour colour) {
  int row = row_;
  int col = col_;
  for (char c : text) PutAtCursor(static_cast<unsigned char>(c), colour);
  if (listener_ != nullptr) listener_->Wrote(row, col, text);
  Notify();
}

void Screen::WriteConsole(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\r') {
      col_ = 0;
    } else if (c == '\n') {
      LineFeed();
    } else {
      PutAtCursor(static_cast<unsigned char>(c), Colour::kStandard);
    }
  }
  // Must follow the loop: PlainTerminal reads row() and col() here as the position after the text.
  if (listener_ != nullptr) listener_->ConsoleWrote(bytes);
  Notify();
}

void Screen::Put(int row, int col, unsigned char ch, Colour colour) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  cells_[row][col] = Cell{ch, colour};
  Notify();
}

std::string Screen::RowText(int row) const {
  std::string text;
  text.reserve(kCols);
  for (const Cell& cell : cells_[row]) text += static_cast<char>(cell.ch);
  return text;
}

}  // namespace app
