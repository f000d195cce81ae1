#include "app/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app {
namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kResetColour = "\x1b[0m";
constexpr std::string_view kClearTerminal = "\x1b[0m\x1b[H\x1b[2J";
// Button presses reported in the SGR form.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";
// During heavy output (the echo of the network files) the terminal is
// drawn at most this often; every key read and the end draw at once.
constexpr auto kPaintInterval = std::chrono::milliseconds(40);
// How long a lone ESC waits for the rest of an escape sequence.
constexpr int kEscTimeoutMs = 50;
constexpr std::size_t kPlainFlushSize = 4096;
// Up to this many unchanged cells between two changed ones on a row are
// sent again instead of moving the cursor past them.
constexpr int kMaxSkipRedraw = 6;

std::string_view Sgr(Colour colour) {
  switch (colour) {
    case Colour::kStandard:
      return "\x1b[0m";
    case Colour::kField:
      return "\x1b[0;7m";
    case Colour::kBox:
      return "\x1b[0;1;37;41m";
    case Colour::kBoxHighlight:
      return "\x1b[0;1;37;44m";
  }
  return "\x1b[0m";
}

// One terminal column per cell: bytes from 0xA0 show as the Latin-1
// character of that code (two bytes of UTF-8), other non-printing bytes as
// '?' or a blank, so that the columns stay aligned.
void AppendGlyph(unsigned char ch, std::string* out) {
  if (const char glyph = ControlGlyph(ch)) {
    *out += glyph;
  } else if (ch < 0x80) {
    *out += static_cast<char>(ch);
  } else {
    *out += static_cast<char>(0xC0 | (ch >> 6));
    *out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

void AppendMove(int row, int col, std::string* out) {
  *out += "\x1b[";
  *out += std::to_string(row + 1);
  *out += ';';
  *out += std::to_string(col + 1);
  *out += 'H';
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // standard output gone: the run goes on unseen
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// What the signal handler needs to give the terminal back.
struct termios g_saved_termios;
volatile sig_atomic_t g_raw_active = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreOnSignal(int signal_number) {
  if (g_raw_active) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    static constexpr char kBack[] =
        "\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\r\n";
    (void)!::write(STDOUT_FILENO, kBack, sizeof kBack - 1);
    g_raw_active = 0;
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

class TtyTerminal final : public Terminal {
 public:
  explicit TtyTerminal(const Screen& screen) : screen_(screen) {
    ::tcgetattr(STDIN_FILENO, &g_saved_termios);
    struct termios raw = g_saved_termios;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
    // Signals stay on, so Ctrl+C ends the run; Ctrl+Z is only a key, as a
    // stopped run would leave the terminal raw.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RestoreOnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : kEndingSignals) {
      ::sigaction(signal_number, &action, nullptr);
    }
    g_raw_active = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    WriteAll(STDOUT_FILENO, painter_.Reset());
    last_paint_ = std::chrono::steady_clock::now();
  }

  ~TtyTerminal() override { Restore(); }

  void Changed() override {
    auto now = std::chrono::steady_clock::now();
    if (now - last_paint_ >= kPaintInterval) Paint();
  }
  void Flush() override { Paint(); }

  Key ReadKey() override {
    // The run waits for the user: the screen as it is, without the row.
    progress_row_.clear();
    Paint();
    for (;;) {
      if (pending_.empty() && !Fill(-1)) return CodeKey(KeyCode::kEndOfInput);
      Key key;
      std::size_t consumed = 0;
      if (DecodeTerminalKey(pending_, true, &key, &consumed) ==
          Decode::kNeedMore) {
        if (Fill(kEscTimeoutMs)) continue;
        DecodeTerminalKey(pending_, false, &key, &consumed);
      }
      pending_.erase(0, consumed);
      return key;
    }
  }

  void Note(std::string_view) override {}
  bool plain() const override { return false; }
  void ShowProgressRow(std::string_view row) override {
    progress_row_.assign(row);
    Paint();
  }
  void SetMouse(bool on) override {
    if (on == mouse_) return;
    mouse_ = on;
    WriteAll(STDOUT_FILENO, on ? kMouseOn : kMouseOff);
  }

  void Restore() override {
    if (!g_raw_active) return;
    SetMouse(false);
    progress_row_.clear();
    Paint();
    std::string out(kResetColour);
    out += kShowCursor;
    out += "\r\n";
    WriteAll(STDOUT_FILENO, out);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    g_raw_active = 0;
    for (int signal_number : kEndingSignals) {
      ::signal(signal_number, SIG_DFL);
    }
  }

 private:
  void Paint() {
    WriteAll(STDOUT_FILENO, painter_.Paint(screen_, progress_row_));
    last_paint_ = std::chrono::steady_clock::now();
  }

  // Reads what the tty has, waiting up to `timeout_ms` (-1: for ever).
  // False at the end of input or on a timeout.
  bool Fill(int timeout_ms) {
    for (;;) {
      if (timeout_ms >= 0) {
        struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&fd, 1, timeout_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
      }
      char buffer[64];
      ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      pending_.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
  }

  const Screen& screen_;
  AnsiPainter painter_;
  std::string pending_;
  std::string progress_row_;  // empty: none shown
  std::chrono::steady_clock::time_point last_paint_;
  bool mouse_ = false;
};

class PlainTerminal final : public Terminal {
 public:
  // Output to a terminal (a run with only its input redirected) gets the
  // control bytes of the text as the terminal form draws them.
  explicit PlainTerminal(const Screen& screen)
      : screen_(screen), to_terminal_(::isatty(STDOUT_FILENO) == 1) {}
  ~PlainTerminal() override { Restore(); }

  void Changed() override {}
  void Flush() override { FlushOutput(); }
  void Cleared() override { Send(text_.Cleared()); }
  void Wrote(int row, int col, std::string_view text) override {
    Send(text_.Wrote(row, col, text));
  }
  void ConsoleWrote(std::string_view bytes) override {
    Send(text_.ConsoleWrote(bytes, screen_.row(), screen_.col()));
  }

  Key ReadKey() override {
    FlushOutput();
    for (;;) {
      if (next_ == end_) {
        ssize_t n = ::read(STDIN_FILENO, input_, sizeof input_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return CodeKey(KeyCode::kEndOfInput);
        next_ = 0;
        end_ = static_cast<std::size_t>(n);
      }
      auto byte = static_cast<unsigned char>(input_[next_++]);
      // CR LF from a file written on another system is one Enter.
      bool after_cr = after_cr_;
      after_cr_ = byte == '\r';
      if (after_cr && byte == '\n') continue;
      return DecodePlainByte(byte);
    }
  }

  void Note(std::string_view text) override { Send(text_.Note(text)); }
  bool plain() const override { return true; }
  void Restore() override {
    Send(text_.Cleared());  // end the last line
    FlushOutput();
  }

 private:
  void Send(const std::string& bytes) {
    if (to_terminal_) {
      out_ += ForTerminal(bytes);
    } else {
      out_ += bytes;
    }
    if (out_.size() >= kPlainFlushSize) FlushOutput();
  }
  void FlushOutput() {
    WriteAll(STDOUT_FILENO, out_);
    out_.clear();
  }

  const Screen& screen_;
  const bool to_terminal_;
  PlainText text_;
  std::string out_;
  char input_[256];
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool after_cr_ = false;
};

}  // namespace

char ControlGlyph(unsigned char ch) {
  if (ch < 0x20 || ch == 0x7F) return ' ';
  if (ch >= 0x80 && ch < 0xA0) return '?';
  return 0;
}

std::string ForTerminal(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) {
    if (c == '\n') continue;
    if (const char glyph = ControlGlyph(static_cast<unsigned char>(c))) {
      c = glyph;
    }
  }
  return out;
}

std::unique_ptr<Terminal> NewTtyTerminal(const Screen& screen) {
  return std::make_unique<TtyTerminal>(screen);
}

std::unique_ptr<Terminal> NewPlainTerminal(const Screen& screen) {
  return std::make_unique<PlainTerminal>(screen);
}

std::string AnsiPainter::Reset() {
  for (auto& row : shown_) {
    for (Cell& cell : row) cell = Cell{};
  }
  cursor_row_ = -1;
  return std::string(kClearTerminal);
}

std::string AnsiPainter::Paint(const Screen& screen,
                               std::string_view bottom_row) {
  // The cell the terminal is to show: the screen's, or the bottom row's.
  auto cell_at = [&](int row, int col) -> Cell {
    if (row != Screen::kBottomRow || bottom_row.empty()) {
      return screen.at(row, col);
    }
    const auto index = static_cast<std::size_t>(col);
    const unsigned char ch = index < bottom_row.size()
                                 ? static_cast<unsigned char>(bottom_row[index])
                                 : ' ';
    return Cell{ch, Colour::kField};
  };
  std::string out;
  int at_row = -1;
  int at_col = -1;
  Colour colour = Colour::kStandard;
  bool colour_known = false;
  for (int row = 0; row < Screen::kRows; ++row) {
    for (int col = 0; col < Screen::kCols; ++col) {
      const Cell cell = cell_at(row, col);
      if (cell == shown_[row][col]) continue;
      if (out.empty()) out += kHideCursor;
      if (row == at_row && col > at_col && col - at_col <= kMaxSkipRedraw) {
        // A short run of unchanged cells costs less to send again than a
        // cursor move.
        for (int c = at_col; c < col; ++c) {
          const Cell same = cell_at(row, c);
          if (same.colour != colour) {
            out += Sgr(same.colour);
            colour = same.colour;
          }
          AppendGlyph(same.ch, &out);
        }
      } else if (row != at_row || col != at_col) {
        AppendMove(row, col, &out);
      }
      if (!colour_known || cell.colour != colour) {
        out += Sgr(cell.colour);
        colour = cell.colour;
        colour_known = true;
      }
      AppendGlyph(cell.ch, &out);
      shown_[row][col] = cell;
      at_row = row;
      at_col = col + 1;
      // After the last column the terminal's cursor position is uncertain.
      if (at_col == Screen::kCols) at_row = -1;
    }
  }
  int cursor_row = screen.row();
  int cursor_col = std::min(screen.col(), Screen::kCols - 1);
  if (out.empty() && cursor_row == cursor_row_ && cursor_col == cursor_col_) {
    return out;
  }
  if (colour_known && colour != Colour::kStandard) out += kResetColour;
  AppendMove(cursor_row, cursor_col, &out);
  out += kShowCursor;
  cursor_row_ = cursor_row;
  cursor_col_ = cursor_col;
  return out;
}

std::string PlainText::Cleared() {
  std::string out;
  if (!at_line_start_) out += '\n';
  at_line_start_ = true;
  row_ = 0;
  col_ = 0;
  return out;
}

std::string PlainText::Wrote(int row, int col, std::string_view text) {
  std::string out;
  if (text.empty()) return out;
  if (!at_line_start_ && (row != row_ || col < col_)) {
    out += '\n';
    at_line_start_ = true;
  }
  int from = at_line_start_ ? 0 : col_;
  out.append(static_cast<std::size_t>(col > from ? col - from : 0), ' ');
  out += text;
  at_line_start_ = false;
  row_ = row;
  col_ = col + static_cast<int>(text.size());
  return out;
}

std::string PlainText::ConsoleWrote(std::string_view bytes, int row_after,
                                    int col_after) {
  std::string out;
  for (char c : bytes) {
    if (c == '\r') continue;
    out += c;
    at_line_start_ = c == '\n';
  }
  row_ = row_after;
  col_ = col_after;
  return out;
}

std::string PlainText::Note(std::string_view text) {
  std::string out;
  if (!at_line_start_) out += '\n';
  out += text;
  if (out.empty() || out.back() != '\n') out += '\n';
  at_line_start_ = true;
  return out;
}

}  // namespace app
