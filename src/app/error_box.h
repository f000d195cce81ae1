// The error report as the user sees it: a box in the middle of the screen,
// white on red, with the buttons "Quit", "Retry" (when the error may be
// retried) and "Default" (when it may be passed over); the highlighted
// button white on blue. Without a terminal the same report is written as
// text and answered by a key from standard input; the end of input quits.
#ifndef AFFILNET_APP_ERROR_BOX_H_
#define AFFILNET_APP_ERROR_BOX_H_

#include <string>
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
  // (either case) chooses a button at once; Esc shows the box again. The
  // screen under the box is restored before the answer returns.
  core::Answer Ask(const core::Error& error) override;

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
};

// The text lines of the box for `error`: the message, cut into lines that
// fit the box, then the operating-system line when there is one.
std::vector<std::string> BoxLines(const core::Error& error);

}  // namespace app

#endif  // AFFILNET_APP_ERROR_BOX_H_
