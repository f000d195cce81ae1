// The error report as the user sees it: a box in the middle of the screen,
// white on red, with the buttons "Quit", "Retry" (when the error may be
// retried) and "Default" (when it may be passed over); the highlighted
// button white on blue. Without a terminal the same report is written as
// text and answered by a key from standard input; the end of input quits.
#ifndef AFFILNET_APP_ERROR_BOX_H_
#define AFFILNET_APP_ERROR_BOX_H_

#include <string>
#include <utility>
#include <vector>

#include "app/console.h"
#include "app/terminal.h"
#include "core/error_report.h"

namespace app {

class ErrorBox final : public core::ErrorReport {
 public:
  // `terminal` may be null (no plain form is written).
  ErrorBox(Console& console, Terminal* terminal)
      : console_(console), terminal_(terminal) {}

  // Left and Shift+Tab move the highlight back, Right and Tab forward (both
  // wrap); Enter or Space choose the highlighted button, its first letter
  // (either case) or a click on it chooses a button at once; Esc shows the
  // box again. The
  // screen under the box is restored before the answer returns.
  core::Answer Ask(const core::Error& error) override;

  // After the user has quit, files are closed without asking again: every
  // further error is answered with Quit and not shown.
  void QuitWithoutAsking() { quitting_ = true; }

 private:
  struct Button {
    const char* label;
    core::Answer answer;
  };
  void Draw(const std::vector<std::string>& lines,
            const std::vector<Button>& buttons, std::size_t highlight);
  std::string PlainForm(const std::vector<std::string>& lines,
                        const std::vector<Button>& buttons,
                        std::size_t highlight) const;

  Console& console_;
  Terminal* terminal_;
  // Where the buttons are drawn, for mouse clicks: their row, and for each
  // button its first column and the column after it.
  int button_row_ = -1;
  std::vector<std::pair<int, int>> button_cols_;
  bool quitting_ = false;
};

// The text lines of the box for `error`: the message, cut into lines that
// fit the box, then the operating-system line when there is one.
std::vector<std::string> BoxLines(const core::Error& error);

}  // namespace app

#endif  // AFFILNET_APP_ERROR_BOX_H_
