// A step run ahead of its turn, on a thread of its own, beside the steps
// before it (Step::ahead_after): the steps of a stage each use one core,
// and some need nothing that others make meanwhile.
//
// The step runs in a work-area set, line output and byte files of its own,
// on a file system of its own over the same directory
// (Context::ahead_file_system), with a handle of its own on each file
// without a name handed on (Context::unnamed), and with no one to ask: its
// first failure ends it. It may write only the files the step names
// (Step::writes and Step::rewrites); every
// other file it opens for reading only, so that it never holds a file
// against the steps running meanwhile, and a write to one fails and ends
// it. What the files it names held before it started (they are small:
// the empty tables) is kept, and put back whenever its work is not taken:
// when it failed, and the step then runs in its turn with its failures
// reported as ever; and when the stage ends before the step's turn (a
// quit), so that the directory is left as the steps in turn leave it.
#ifndef AFFILNET_STAGE_RUN_AHEAD_H_
#define AFFILNET_STAGE_RUN_AHEAD_H_

#include <string>
#include <thread>
#include <vector>

#include "stage/context.h"
#include "stage/steps.h"

namespace stage {

class StepAhead {
 public:
  StepAhead() = default;
  // As Abandon.
  ~StepAhead();
  StepAhead(const StepAhead&) = delete;
  StepAhead& operator=(const StepAhead&) = delete;

  // Starts `step` ahead. False when it cannot run ahead (ctx has no file
  // system for it, a file it writes is too large to keep, no handle on the
  // copy or no thread could be had): it then runs in its turn.
  bool Start(Context& ctx, const Step& step);
  // At the step's turn: waits for it. True when it ran through: its work
  // stands, and each file without a name that the step let go is gone
  // from ctx too. False when it failed: its files are put back, and the step is
  // to run in its turn.
  bool Finish(Context& ctx);
  // When the stage ends before the step's turn: waits for it and puts its
  // files back. Nothing when no step runs ahead.
  void Abandon();

 private:
  struct Kept {
    std::string path;
    bool existed = false;
    std::string bytes;
  };
  void PutBack();

  core::FileSystem* fs_ = nullptr;  // the stage's, to put the files back
  std::vector<Kept> kept_;
  std::thread thread_;
  // Set by the thread, read after it is joined: whether the step ran
  // through, and the keys of the files without a name it let go.
  bool ran_through_ = false;
  std::vector<std::string> dropped_;
};

}  // namespace stage

#endif  // AFFILNET_STAGE_RUN_AHEAD_H_
