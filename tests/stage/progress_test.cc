/*
 * Checks which progress calls reach a listener. Step starts are passed on as they come, while unit
 * counts are thinned to the first of a step and then one in every kStride. A recorder writes both
 * kinds into one list, so the final comparison also fixes their order.
 */
#include "stage/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage {
namespace {

class Recorder : public ProgressListener {
 public:
  // The text is copied into a string of its own, since a view need not outlive the call.
  void StepStarted(std::string_view stage, int number, int count,
                   std::string_view title) override {
    seen.push_back(std::string(stage) + " " + std::to_string(number) + "/" +
                   std::to_string(count) + " " + std::string(title));
  }
  void Progressed(std::string_view input, std::int64_t done,
                  std::int64_t total) override {
    seen.push_back(std::string(input) + " " + std::to_string(done) + "/" +
                   std::to_string(total));
  }
  std::vector<std::string> seen;
};

TEST(Progress, PassesEveryStrideThUnitOnFromEachStepsFirst) {
  Progress progress;
  for (int i = 0; i < 1000; ++i) progress.Advance("data", i, 1000);
  progress.StepStarted("Import", 1, 2, "unseen");  // no listener: nothing

  Recorder recorder;
  progress.set_listener(&recorder);
  progress.StepStarted("Import", 2, 2, "tagged lines");
  // The units run from 0 to 2 * kStride + 1, so three are reported: 0, kStride and 2 * kStride.
  // The last unit falls between strides and is not.
  const int size = 2 * Progress::kStride + 2;
  for (int i = 0; i < size; ++i) progress.Advance("data", i, size);
  // The first report of a step goes on at once; an empty walk is never
  // reported, and a figure past the end is brought inside the walk.
  progress.StepStarted("Network", 1, 1, "empty");
  progress.Advance("x", 0, 0);
  // Starting another step makes the next call a first report, so it is passed on whatever its
  // distance from the last one; size + 7 then arrives as size.
  progress.StepStarted("Network", 1, 1, "grown");
  progress.Advance("data", size + 7, size);
  auto data = [size](int done) {
    std::string line = "data ";
    line.append(std::to_string(done)).append("/").append(std::to_string(size));
    return line;
  };
  EXPECT_EQ(recorder.seen,
            (std::vector<std::string>{
                "Import 2/2 tagged lines", data(0), data(Progress::kStride),
                data(2 * Progress::kStride), "Network 1/1 empty",
                "Network 1/1 grown", data(size)}));
}

}  // namespace
}  // namespace stage
