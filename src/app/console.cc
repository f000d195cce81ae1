#include "app/console.h"

namespace app {
namespace {

constexpr std::string_view kDefaultWaitPrompt = "Press any key to continue...";
constexpr int kInsRow = 0;
constexpr int kInsCol = 60;

}  // namespace

char ReadAnswerField(Console& console, char answer) {
  Screen& screen = console.screen();
  int row = console.Row();
  int col = console.Col();
  char preset = answer;
  char buffer = preset;
  bool changed = false;
  auto draw = [&]() {
    screen.Put(row, col, static_cast<unsigned char>(buffer), Colour::kField);
    screen.SetPos(row, col);
  };
  // Up, Down, Tab and the like: there is no other field, so the field is
  // entered afresh with what was typed as its new preset.
  auto reenter = [&]() {
    if (changed) answer = buffer;
    preset = answer;
    buffer = preset;
    changed = false;
  };
  draw();
  bool esc = false;
  for (bool done = false; !done;) {
    Key key = console.ReadKey();
    switch (key.code) {
      case KeyCode::kChar:
        // Insert mode gives the same result: the old character falls off.
        buffer = static_cast<char>(key.ch);
        changed = true;
        done = true;
        break;
      case KeyCode::kEnter:
      case KeyCode::kEndOfInput:
      case KeyCode::kPgUp:
      case KeyCode::kPgDn:
      case KeyCode::kCtrlW:
      case KeyCode::kCtrlEnd:
        done = true;
        break;
      case KeyCode::kEsc:
        buffer = preset;
        changed = false;
        esc = true;
        done = true;
        break;
      case KeyCode::kUp:
      case KeyCode::kDown:
      case KeyCode::kTab:
      case KeyCode::kShiftTab:
      case KeyCode::kCtrlHome:
        reenter();
        break;
      case KeyCode::kDel:
      case KeyCode::kCtrlY:
      case KeyCode::kCtrlT:
        buffer = ' ';
        changed = true;
        break;
      case KeyCode::kCtrlU:
        buffer = preset;
        answer = preset;
        changed = false;
        break;
      case KeyCode::kIns:
        console.set_insert_mode(!console.insert_mode());
        console.WriteAt(kInsRow, kInsCol,
                        console.insert_mode() ? "Ins" : "   ");
        break;
      default:  // Backspace, the cursor keys, F1 and others: nothing
        break;
    }
    draw();
  }
  if (!esc && changed) answer = buffer;
  buffer = answer;
  // The final value, drawn as a positioned write so that the plain form of
  // the screen shows it.
  screen.SetPos(row, col);
  screen.Write(std::string_view(&buffer, 1), Colour::kField);
  screen.SetPos(Screen::kBottomRow - 1, 0);
  return answer;
}

core::Status Wait(Console& console, text::LineOutput& out,
                  std::string_view prompt) {
  RETURN_IF_ERROR(out.QOut(prompt.empty() ? kDefaultWaitPrompt : prompt));
  Key key;
  do {
    key = console.ReadKey();
  } while (key.code == KeyCode::kF1);
  if (key.code == KeyCode::kChar) {
    char echo = static_cast<char>(key.ch);
    RETURN_IF_ERROR(out.QQOut(std::string_view(&echo, 1)));
  }
  return core::Status();
}

}  // namespace app
