// How far a step has come, for the progress row a terminal shows while the
// stages work. A walk reports each unit it passes (a row of the table it
// walks, a block of the file it reads) with where it stands; only every
// kStride-th report goes on to the listener, so a walk pays one counter
// per unit and nothing more. Without a listener (no terminal) nothing goes
// on at all. The listener decides when to draw; nothing here touches a
// file or the screen.
#ifndef AFFILNET_STAGE_PROGRESS_H_
#define AFFILNET_STAGE_PROGRESS_H_

#include <cstdint>
#include <string_view>

namespace stage {

class ProgressListener {
 public:
  virtual ~ProgressListener() = default;
  // Step `number` (1-based) of the `count` steps of `stage` starts; `title`
  // says what it does.
  virtual void StepStarted(std::string_view stage, int number, int count,
                           std::string_view title) = 0;
  // The walk over `input` (what is walked: a table or a file, as the row
  // shows it) has passed `done` of its `total` units; 0 <= done <= total,
  // total > 0.
  virtual void Progressed(std::string_view input, std::int64_t done,
                          std::int64_t total) = 0;
};

class Progress {
 public:
  // Reports between two that reach the listener.
  static constexpr int kStride = 256;

  void set_listener(ProgressListener* listener) {
    listener_ = listener;
    countdown_ = 1;
  }

  // Called by the stage as each step starts; the step's first report goes
  // on at once.
  void StepStarted(std::string_view stage, int number, int count,
                   std::string_view title) {
    if (listener_ == nullptr) return;
    countdown_ = 1;
    listener_->StepStarted(stage, number, count, title);
  }

  // Counts one unit of a walk; true when this one is to be reported.
  bool Due() { return listener_ != nullptr && --countdown_ <= 0; }
  // Passes where the walk stands on to the listener. REQUIRES: Due() was
  // true.
  void Report(std::string_view input, std::int64_t done, std::int64_t total) {
    countdown_ = kStride;
    if (total <= 0) return;
    if (done < 0) done = 0;
    if (done > total) done = total;
    listener_->Progressed(input, done, total);
  }
  // Due() and Report() in one, for walks that know where they stand
  // without asking.
  void Advance(std::string_view input, std::int64_t done, std::int64_t total) {
    if (Due()) Report(input, done, total);
  }

 private:
  ProgressListener* listener_ = nullptr;
  int countdown_ = 1;
};

}  // namespace stage

#endif  // AFFILNET_STAGE_PROGRESS_H_
