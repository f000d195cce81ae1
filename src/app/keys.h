// Keys as the dialogue reads them, and the decoding of raw terminal input
// into keys. A terminal sends most keys as one byte and the others as
// escape sequences (ESC [ A for Up, ESC [ 5 ~ for PgUp, ...); a lone ESC is
// the Esc key, told apart from the start of a sequence by a short wait.
#ifndef AFFILNET_APP_KEYS_H_
#define AFFILNET_APP_KEYS_H_

#include <cstddef>
#include <string_view>

namespace app {

enum class KeyCode {
  kChar,  // a printable character (codes 32 to 255) in Key::ch
  kEnter,
  kEsc,
  kUp,
  kDown,
  kLeft,
  kRight,
  kTab,
  kShiftTab,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kBackspace,
  kCtrlBackspace,
  kF1,
  kCtrlW,
  kCtrlU,
  kCtrlY,
  kCtrlT,
  kCtrlEnd,
  kCtrlHome,
  kCtrlLeft,
  kCtrlRight,
  kOther,       // any key the dialogue does not use
  kEndOfInput,  // the input has ended (no terminal, or it hung up)
  kMouseClick,  // left button pressed at Key::row, Key::col (0-based)
};

struct Key {
  KeyCode code = KeyCode::kOther;
  unsigned char ch = 0;  // for kChar
  int row = 0;           // for kMouseClick
  int col = 0;
  bool operator==(const Key&) const = default;
};

inline Key CharKey(unsigned char ch) { return Key{KeyCode::kChar, ch}; }
inline Key CodeKey(KeyCode code) { return Key{code, 0}; }
inline Key ClickKey(int row, int col) {
  return Key{KeyCode::kMouseClick, 0, row, col};
}

// Where keys come from: the terminal in a run, a script in tests.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual Key ReadKey() = 0;
};

enum class Decode {
  kKey,       // *key and *consumed are set
  kNeedMore,  // `input` is the start of a sequence; wait for more bytes
};

// Decodes the first key of `input` (not empty) as a terminal sends it,
// mouse reports in the SGR form ("ESC [ < 0 ; col ; row M") included. With
// `more_may_follow` false an incomplete sequence is taken as it stands: a
// lone ESC is Esc, other unfinished sequences are kOther.
Decode DecodeTerminalKey(std::string_view input, bool more_may_follow, Key* key,
                         std::size_t* consumed);

// Decodes one byte read without a terminal: CR or LF is Enter, ESC is Esc,
// 0x7F Backspace, other control bytes as on a terminal (Tab, Ctrl+W, ...),
// every other byte a printable character. No escape sequences.
Key DecodePlainByte(unsigned char byte);

}  // namespace app

#endif  // AFFILNET_APP_KEYS_H_
