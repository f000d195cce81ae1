/*
 * Shows an error as a box of text and buttons drawn on the screen model, and loops on keys until
 * one of them gives an answer. Ask copies the cells and the cursor before the first Draw and puts
 * them back at the end, so the box leaves no trace. Draw also records where the buttons landed;
 * the click branch of Ask relies on that, so a draw has to come before the first key is read. The
 * plain form is built from the same lines and buttons, but goes out only when there is a terminal.
 */
#include "app/error_box.h"

#include <algorithm>
#include <cctype>

namespace app {
namespace {

// A wrapped line of this width plus both margins makes a box of kCols - 4 columns, two short of
// each screen edge.
constexpr std::size_t kMaxTextWidth = Screen::kCols - 8;
constexpr int kMargin = 2;  // blanks between the box edge and its text
constexpr std::size_t kButtonGap = 2;

// Cuts `text` into lines of at most `width` bytes, at blanks where it can.
void Wrap(const std::string& text, std::size_t width,
          std::vector<std::string>* lines) {
  std::size_t start = 0;
  while (text.size() - start > width) {
    // The search begins one past the last byte that fits, so a blank right after a full line
    // counts: "aaa bbb ccc" at width 7 gives "aaa bbb" and "ccc".
    std::size_t cut = text.rfind(' ', start + width);
    // A blank before start belongs to an earlier line, and cutting there would move start
    // backwards; a word longer than the width is split instead.
    if (cut == std::string::npos || cut <= start) cut = start + width;
    lines->push_back(text.substr(start, cut - start));
    start = cut;
    while (start < text.size() && text[start] == ' ') ++start;
  }
  lines->push_back(text.substr(start));
}

}  // namespace

std::vector<std::string> BoxLines(const core::Error& error) {
  std::vector<std::string> lines;
  Wrap(error.Message(), kMaxTextWidth, &lines);
  std::string os_text = error.OsText();
  if (!os_text.empty()) lines.push_back(os_text);
  return lines;
}

core::Answer ErrorBox::Ask(const core::Error& error) {
  if (quitting_) return core::Answer::kQuit;
  // Quit is always present and comes first, so it is the button highlighted at the start. The
  // labels differ in their first letter, which the letter keys depend on.
  std::vector<Button> buttons = {{"Quit", core::Answer::kQuit}};
  if (error.can_retry) buttons.push_back({"Retry", core::Answer::kRetry});
  if (error.can_default) buttons.push_back({"Default", core::Answer::kDefault});
  std::vector<std::string> lines = BoxLines(error);

  Screen& screen = console_.screen();
  Cell saved[Screen::kRows][Screen::kCols];
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kCols; ++c) saved[r][c] = screen.at(r, c);
  }
  int saved_row = screen.row();
  int saved_col = screen.col();

  std::size_t highlight = 0;
  // Set at the start and by Esc. Moving the highlight calls Draw directly, so it repaints the box
  // without sending the plain form again.
  bool show = true;
  if (terminal_ != nullptr) terminal_->SetMouse(true);
  core::Answer answer = core::Answer::kQuit;
  for (bool chosen = false; !chosen;) {
    if (show) {
      Draw(lines, buttons, highlight);
      if (terminal_ != nullptr) {
        terminal_->Note(PlainForm(lines, buttons, highlight));
      }
      show = false;
    }
    Key key = console_.ReadKey();
    std::size_t count = buttons.size();
    switch (key.code) {
      case KeyCode::kEndOfInput:
        answer = core::Answer::kQuit;
        chosen = true;
        break;
      case KeyCode::kLeft:
      case KeyCode::kShiftTab:
        // Adding count first keeps the unsigned value from going below zero: from 0 with three
        // buttons, (0 + 3 - 1) % 3 is 2, the last one.
        highlight = (highlight + count - 1) % count;
        Draw(lines, buttons, highlight);
        break;
      case KeyCode::kRight:
      case KeyCode::kTab:
        highlight = (highlight + 1) % count;
        Draw(lines, buttons, highlight);
        break;
      case KeyCode::kEnter:
        answer = buttons[highlight].answer;
        chosen = true;
        break;
      case KeyCode::kEsc:
        show = true;  // nothing chosen: the box again
        break;
      case KeyCode::kMouseClick:
        // Draw fills button_cols_ in the order of buttons, so one index serves both. The blanks
        // around a label count as part of the button, the gap between buttons does not.
        for (std::size_t i = 0; i < button_cols_.size(); ++i) {
          if (key.row == button_row_ && key.col >= button_cols_[i].first &&
              key.col < button_cols_[i].second) {
            answer = buttons[i].answer;
            chosen = true;
          }
        }
        break;
      case KeyCode::kChar: {
        if (key.ch == ' ') {
          answer = buttons[highlight].answer;
          chosen = true;
          break;
        }
        int letter = std::toupper(key.ch);
        for (const Button& button : buttons) {
          if (letter == button.label[0]) {
            answer = button.answer;
            chosen = true;
          }
        }
        break;
      }
      default:
        break;
    }
  }

  if (terminal_ != nullptr) terminal_->SetMouse(false);
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kCols; ++c) {
      const Cell& cell = saved[r][c];
      if (!(screen.at(r, c) == cell)) screen.Put(r, c, cell.ch, cell.colour);
    }
  }
  // Draw left the cursor on the highlighted button.
  screen.SetPos(saved_row, saved_col);
  return answer;
}

// Paints the whole box anew on each call: blanks first, then the text and the buttons over them.
// The width follows the longer of the button row and the widest line.
void ErrorBox::Draw(const std::vector<std::string>& lines,
                    const std::vector<Button>& buttons, std::size_t highlight) {
  std::size_t buttons_width = 0;
  for (const Button& button : buttons) {
    buttons_width += std::string_view(button.label).size() + 2;
  }
  // With all three buttons this is 6 + 7 + 9 plus two gaps of 2, so 26. The list must not be
  // empty, or size() - 1 would wrap.
  buttons_width += kButtonGap * (buttons.size() - 1);
  std::size_t text_width = buttons_width;
  for (const std::string& line : lines) {
    text_width = std::max(text_width, line.size());
  }
  int width = static_cast<int>(text_width) + 2 * kMargin;
  // Rows: blank, the text lines, blank, the buttons, blank.
  int height = static_cast<int>(lines.size()) + 4;
  int top = (Screen::kRows - height) / 2;
  int left = (Screen::kCols - width) / 2;

  Screen& screen = console_.screen();
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      screen.Put(top + r, left + c, ' ', Colour::kBox);
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    for (std::size_t c = 0; c < line.size(); ++c) {
      screen.Put(top + 1 + static_cast<int>(i),
                 left + kMargin + static_cast<int>(c),
                 static_cast<unsigned char>(line[c]), Colour::kBox);
    }
  }
  int button_row = top + height - 2;
  int col = left + (width - static_cast<int>(buttons_width)) / 2;
  int highlight_col = col;
  button_row_ = button_row;
  // Without this, each redraw would add its entries behind the old ones.
  button_cols_.clear();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    std::string label = " ";
    label += buttons[i].label;
    label += ' ';
    Colour colour = i == highlight ? Colour::kBoxHighlight : Colour::kBox;
    if (i == highlight) highlight_col = col + 1;
    // Taken before the loop below moves col on; the second value is the column after the button.
    button_cols_.emplace_back(col, col + static_cast<int>(label.size()));
    for (char c : label) {
      screen.Put(button_row, col++, static_cast<unsigned char>(c), colour);
    }
    col += static_cast<int>(kButtonGap);
  }
  screen.SetPos(button_row, highlight_col);
}

// Brackets stand in for the highlight colour, as in "[Quit]  Retry  Default".
std::string ErrorBox::PlainForm(const std::vector<std::string>& lines,
                                const std::vector<Button>& buttons,
                                std::size_t highlight) const {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) text += "  ";
    if (i == highlight) {
      text += '[';
      text += buttons[i].label;
      text += ']';
    } else {
      text += buttons[i].label;
    }
  }
  text += "\n";
  return text;
}

}  // namespace app
