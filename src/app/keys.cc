#include "app/keys.h"

#include <cstdint>

namespace app {
namespace {

constexpr unsigned char kEscByte = 0x1B;
constexpr unsigned char kDelByte = 0x7F;

// Keys sent as a single control byte.
Key ControlKey(unsigned char byte) {
  switch (byte) {
    case '\r':
    case '\n':
      return CodeKey(KeyCode::kEnter);
    case '\t':
      return CodeKey(KeyCode::kTab);
    case 0x08:  // Ctrl+H: what Ctrl+Backspace sends where Backspace is 0x7F
      return CodeKey(KeyCode::kCtrlBackspace);
    case 0x14:
      return CodeKey(KeyCode::kCtrlT);
    case 0x15:
      return CodeKey(KeyCode::kCtrlU);
    case 0x17:
      return CodeKey(KeyCode::kCtrlW);
    case 0x19:
      return CodeKey(KeyCode::kCtrlY);
    case kEscByte:
      return CodeKey(KeyCode::kEsc);
    case kDelByte:
      return CodeKey(KeyCode::kBackspace);
    default:
      return CodeKey(KeyCode::kOther);
  }
}

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == kDelByte; }

// The final byte of a CSI sequence with an optional modifier parameter
// ("ESC [ 1 ; 5 C" is Ctrl+Right).
Key CsiLetter(char final_byte, int modifier) {
  bool ctrl = modifier == 5;
  switch (final_byte) {
    case 'A':
      return CodeKey(KeyCode::kUp);
    case 'B':
      return CodeKey(KeyCode::kDown);
    case 'C':
      return CodeKey(ctrl ? KeyCode::kCtrlRight : KeyCode::kRight);
    case 'D':
      return CodeKey(ctrl ? KeyCode::kCtrlLeft : KeyCode::kLeft);
    case 'H':
      return CodeKey(ctrl ? KeyCode::kCtrlHome : KeyCode::kHome);
    case 'F':
      return CodeKey(ctrl ? KeyCode::kCtrlEnd : KeyCode::kEnd);
    case 'Z':
      return CodeKey(KeyCode::kShiftTab);
    case 'P':
      return CodeKey(modifier <= 1 ? KeyCode::kF1 : KeyCode::kOther);
    default:
      return CodeKey(KeyCode::kOther);
  }
}

// "ESC [ n ~" keys, with an optional modifier.
Key CsiTilde(int number, int modifier) {
  bool ctrl = modifier == 5;
  switch (number) {
    case 1:
    case 7:
      return CodeKey(ctrl ? KeyCode::kCtrlHome : KeyCode::kHome);
    case 4:
    case 8:
      return CodeKey(ctrl ? KeyCode::kCtrlEnd : KeyCode::kEnd);
    case 2:
      return CodeKey(KeyCode::kIns);
    case 3:
      return CodeKey(KeyCode::kDel);
    case 5:
      return CodeKey(KeyCode::kPgUp);
    case 6:
      return CodeKey(KeyCode::kPgDn);
    case 11:
      return CodeKey(KeyCode::kF1);
    default:
      return CodeKey(KeyCode::kOther);
  }
}

// The rxvt forms of the Ctrl arrows and Ctrl+Home/End ("ESC O c", "ESC [ 7 ^").
Key Ss3Letter(char final_byte) {
  switch (final_byte) {
    case 'a':
      return CodeKey(KeyCode::kUp);
    case 'b':
      return CodeKey(KeyCode::kDown);
    case 'c':
      return CodeKey(KeyCode::kCtrlRight);
    case 'd':
      return CodeKey(KeyCode::kCtrlLeft);
    default:
      return CsiLetter(final_byte, 1);
  }
}

}  // namespace

Decode DecodeTerminalKey(std::string_view input, bool more_may_follow, Key* key,
                         std::size_t* consumed) {
  auto byte = static_cast<unsigned char>(input[0]);
  if (byte != kEscByte) {
    *consumed = 1;
    *key = IsControl(byte) ? ControlKey(byte) : CharKey(byte);
    return Decode::kKey;
  }
  if (input.size() == 1) {
    if (more_may_follow) return Decode::kNeedMore;
    *consumed = 1;
    *key = CodeKey(KeyCode::kEsc);
    return Decode::kKey;
  }
  char introducer = input[1];
  if (introducer == 'O') {  // SS3: ESC O P (F1), ESC O H (Home), ...
    if (input.size() < 3) {
      if (more_may_follow) return Decode::kNeedMore;
      *consumed = input.size();
      *key = CodeKey(KeyCode::kOther);
      return Decode::kKey;
    }
    *consumed = 3;
    *key = Ss3Letter(input[2]);
    return Decode::kKey;
  }
  if (introducer != '[') {
    // ESC then an ordinary key (Alt+key on most terminals): the Esc first.
    *consumed = 1;
    *key = CodeKey(KeyCode::kEsc);
    return Decode::kKey;
  }
  // CSI: ESC [ parameters (digits and ';') final byte. "ESC [ [ A" is the
  // Linux console's F1.
  if (input.size() >= 3 && input[2] == '[') {
    if (input.size() < 4) {
      if (more_may_follow) return Decode::kNeedMore;
      *consumed = input.size();
      *key = CodeKey(KeyCode::kOther);
      return Decode::kKey;
    }
    *consumed = 4;
    *key = CodeKey(input[3] == 'A' ? KeyCode::kF1 : KeyCode::kOther);
    return Decode::kKey;
  }
  // SGR mouse report: ESC [ < button ; column ; row, then M (press) or m
  // (release); columns and rows count from 1.
  bool mouse = input.size() >= 3 && input[2] == '<';
  int params[3] = {0, 0, 0};
  int count = 0;
  std::size_t i = mouse ? 3 : 2;
  for (; i < input.size(); ++i) {
    char c = input[i];
    if (c >= '0' && c <= '9') {
      if (count == 0) count = 1;
      if (count <= 3 && params[count - 1] < 10000) {
        params[count - 1] = params[count - 1] * 10 + (c - '0');
      }
    } else if (c == ';') {
      count = count == 0 ? 2 : count + 1;
    } else {
      break;
    }
  }
  if (i == input.size()) {
    if (more_may_follow) return Decode::kNeedMore;
    *consumed = input.size();
    *key = CodeKey(KeyCode::kOther);
    return Decode::kKey;
  }
  char final_byte = input[i];
  *consumed = i + 1;
  if (mouse) {
    bool left_press = final_byte == 'M' && count == 3 && params[0] == 0;
    *key = left_press ? ClickKey(params[2] - 1, params[1] - 1)
                      : CodeKey(KeyCode::kOther);
    return Decode::kKey;
  }
  int modifier = count >= 2 ? params[1] : 1;
  if (final_byte == '~') {
    *key = CsiTilde(params[0], modifier);
  } else if (final_byte == '^') {  // rxvt: Ctrl with the "~" keys
    *key = CsiTilde(params[0], 5);
  } else {
    *key = CsiLetter(final_byte, modifier);
  }
  return Decode::kKey;
}

Key DecodePlainByte(unsigned char byte) {
  return IsControl(byte) ? ControlKey(byte) : CharKey(byte);
}

}  // namespace app
