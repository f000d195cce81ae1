// The screen operations the routines use: clear, write at a position, the
// one-character answer field and the wait for a key. Line output reaches
// the same screen through WriteConsole.
#ifndef AFFILNET_APP_CONSOLE_H_
#define AFFILNET_APP_CONSOLE_H_

#include <string_view>

#include "app/keys.h"
#include "app/screen.h"
#include "core/status.h"
#include "text/line_output.h"

namespace app {

class Console final : public text::ConsoleSink {
 public:
  Console(Screen& screen, KeySource& keys) : screen_(screen), keys_(keys) {}

  Screen& screen() { return screen_; }
  Key ReadKey() {
    Key key = keys_.ReadKey();
    if (key.code == KeyCode::kEndOfInput) input_ended_ = true;
    return key;
  }
  // True once a read met the end of input: no key will ever come again.
  bool input_ended() const { return input_ended_; }

  // SCROLL then SETPOS(0, 0).
  void Clear() { screen_.Clear(); }
  void SetPos(int row, int col) { screen_.SetPos(row, col); }
  int Row() const { return screen_.row(); }
  int Col() const { return screen_.col(); }
  // DEVPOS then DEVOUT: shown whether console output is on or off.
  void WriteAt(int row, int col, std::string_view text) {
    screen_.SetPos(row, col);
    screen_.Write(text);
  }
  void WriteConsole(std::string_view bytes) override {
    screen_.WriteConsole(bytes);
  }
  // Shows the screen now; called before steps that run long without
  // writing on it (drawing is otherwise held back during heavy output).
  void Flush() { screen_.Flush(); }

  // Run-wide insert mode of the answer fields, toggled by Ins.
  bool insert_mode() const { return insert_mode_; }
  void set_insert_mode(bool on) { insert_mode_ = on; }

 private:
  Screen& screen_;
  KeySource& keys_;
  bool insert_mode_ = false;
  bool input_ended_ = false;
};

// Reads a one-character answer field at the cursor, preset to `answer`, and
// returns the answer after the entry: Enter and Esc keep the preset, a
// typed character is kept as typed and ends the entry at once. The end of
// input acts as Enter. The field stays drawn in reverse video and the
// cursor goes to column 0 of the row above the bottom row.
char ReadAnswerField(Console& console, char answer);

// __WAIT: writes `prompt` (empty: "Press any key to continue...") by line
// output on a new line, waits for one key (F1 is taken and the wait goes
// on) and echoes a printable key after the prompt, also by line output.
core::Status Wait(Console& console, text::LineOutput& out,
                  std::string_view prompt = "");

}  // namespace app

#endif  // AFFILNET_APP_CONSOLE_H_
