// The progress row: while the stages work on a terminal, the bottom row
// names the step at work and how far the walk in it has come, such as
//
//    Import 3/10: tagged lines (data)                      data, pass 1  45%
//
// the percentage being of what the walk goes through: the bytes of
// data.txt, or the rows of the table walked. The terminal draws the row
// over the screen (Terminal::ShowProgressRow), so the screen model, and
// with it the plain output, never holds it; reading a key and the end of
// the run give the bottom row back to the screen.
//
// The row first appears once the stages have worked for kDelay, so that a
// short run shows none. From then on a step's name shows as the step
// starts, and the figure changes at most once per kInterval.
#ifndef AFFILNET_APP_PROGRESS_ROW_H_
#define AFFILNET_APP_PROGRESS_ROW_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "app/terminal.h"
#include "stage/progress.h"

namespace app {

class ProgressRow final : public stage::ProgressListener {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kDelay = std::chrono::milliseconds(100);
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(100);

  explicit ProgressRow(Terminal& terminal,
                       std::function<Clock::time_point()> now = Clock::now)
      : terminal_(terminal), now_(std::move(now)) {}

  void StepStarted(std::string_view stage, int number, int count,
                   std::string_view title) override;
  void Progressed(std::string_view input, std::int64_t done,
                  std::int64_t total) override;

 private:
  void Draw(Clock::time_point now);

  Terminal& terminal_;
  std::function<Clock::time_point()> now_;
  bool started_ = false;
  Clock::time_point first_;  // the row may appear from here on
  Clock::time_point next_;   // the figure may change from here on
  std::string step_;         // "Import 3/10: tagged lines (data)"
  std::string input_;        // what the walk goes through; empty: none yet
  int percent_ = 0;
};

// The row as shown: `step` on the left, `input` and `percent` (when
// `input` is not empty) on the right, kCols bytes in all.
std::string ProgressRowText(std::string_view step, std::string_view input,
                            int percent);

}  // namespace app

#endif  // AFFILNET_APP_PROGRESS_ROW_H_
