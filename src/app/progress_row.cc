/*
 * Builds a row of text from the step's name and the walk's percentage and passes it to the
 * terminal, at a pace set by the clock. The first StepStarted starts that clock, and Progressed
 * does nothing before it.
 */
#include "app/progress_row.h"

#include <algorithm>

#include "app/screen.h"

namespace app {

void ProgressRow::StepStarted(std::string_view stage, int number, int count,
                              std::string_view title) {
  step_.assign(stage);
  step_ += ' ';
  step_ += std::to_string(number);
  step_ += '/';
  step_ += std::to_string(count);
  step_ += ": ";
  step_ += title;
  // Keeps the last step's figure from showing beside the new name.
  input_.clear();
  const Clock::time_point now = now_();
  if (!started_) {
    started_ = true;
    first_ = now + kDelay;
    next_ = first_;
  } else if (now >= first_) {
    Draw(now);
  }
}

void ProgressRow::Progressed(std::string_view input, std::int64_t done,
                             std::int64_t total) {
  const Clock::time_point now = now_();
  if (!started_ || now < next_) return;
  input_.assign(input);
  // Whole percents, rounded down: 100 only when the walk is through.
  percent_ = static_cast<int>(static_cast<double>(done) * 100.0 /
                              static_cast<double>(total));
  Draw(now);
}

void ProgressRow::Draw(Clock::time_point now) {
  terminal_.ShowProgressRow(ProgressRowText(step_, input_, percent_));
  // Counted from any draw, so a step's own draw also holds back the next figure.
  next_ = now + kInterval;
}

std::string ProgressRowText(std::string_view step, std::string_view input,
                            int percent) {
  std::string right;
  if (!input.empty()) {
    right.assign(input);
    std::string figure = std::to_string(std::clamp(percent, 0, 100));
    // The clamp limits the figure to three digits, so this cannot wrap; 45 gets three blanks, and
    // the input's name stays in place as digits are added.
    right.append(5 - figure.size(), ' ');
    right += figure;
    right += "% ";
  }
  constexpr auto kWidth = static_cast<std::size_t>(Screen::kCols);
  std::string row = " ";
  row += step;
  // The step name gives way where both do not fit.
  const std::size_t left_room =
      right.size() < kWidth ? kWidth - right.size() : 0;
  if (row.size() > left_room) row.resize(left_room);
  row.append(left_room - row.size(), ' ');
  row += right;
  // Cuts the row when the right part alone is wider than the screen.
  row.resize(kWidth, ' ');
  return row;
}

}  // namespace app
