// A stage as a table of steps run in order: the import and the network
// stage each keep their own table and run it through RunSteps. A step's row
// is its whole contract: what it is called, what the screen shows before
// it, the files it reads, writes and rewrites in place, and whether it may
// run ahead of its turn. The caller sees every step just before it runs
// (to show its screen, or to record the step on the call stack); the steps
// themselves know nothing of the screen.
#ifndef AFFILNET_STAGE_STEPS_H_
#define AFFILNET_STAGE_STEPS_H_

#include <algorithm>
#include <functional>
#include <span>
#include <string_view>

#include "stage/context.h"

namespace stage {

// Files by name as the step opens them. A table file may carry the fields
// the step touches after a colon, "core.dbf:nr,ab": the step reads (or
// writes) the bytes of those fields in each row and no others; without
// fields it may touch every byte of the file.
using Files = std::span<const std::string_view>;

// What the program shows before a step, besides the progress row: the
// screen cleared, the stage's "processing" note on a row, the echo of line
// output to the console turned off (it stays off for the rest of the
// stage). All false or 0: nothing new.
struct Screen {
  bool clear = false;
  int note_row = 0;  // 0: no note
  bool console_off = false;
  constexpr bool shows_nothing() const {
    return !clear && note_row == 0 && !console_off;
  }
};

struct Step {
  // What the step does, as the progress row names it (a few words).
  const char* title;
  // The step number that a "Called from" line shows for the routine that
  // runs the stage while this step is at work; 0 when it shows none.
  int line;
  Status (*run)(Context&);
  // A clear all follows the step.
  bool clear_all_after = false;
  // What the step reads of what stood before it.
  Files reads{};
  // What it makes, replaces, appends to, cuts or removes (and may read
  // back).
  Files writes{};
  // What it writes over in place, row by row, in rows it or an earlier
  // step of the stage made. Such a file keeps its pages in memory through
  // the stage (RunSteps), so that each page reaches the disk once and not
  // once for every pass over it.
  Files rewrites{};
  // May run ahead of its turn (run_ahead.h) once the step of this title
  // has run, beside the steps after that one and any other step run ahead
  // meanwhile; empty: only in turn. (A title, not the step's function:
  // only names compare at compile time in every build.) Ahead of its turn
  // it may write only what it names in `writes` and `rewrites`, and it
  // leaves no work area open. FindClash holds such a table to what that
  // asks: neither the step nor those beside it touch what the other
  // writes.
  std::string_view ahead_after{};
  Screen screen{};
};

namespace internal {

constexpr std::string_view FileOf(std::string_view name) {
  return name.substr(0, name.find(':'));
}

// True when the names `a` and `b` reach a byte in common: the same file,
// and fields in common unless one of them names none.
constexpr bool Overlap(std::string_view a, std::string_view b) {
  if (FileOf(a) != FileOf(b)) return false;
  if (a.size() == FileOf(a).size() || b.size() == FileOf(b).size()) {
    return true;
  }
  std::string_view fa = a.substr(FileOf(a).size() + 1);
  while (!fa.empty()) {
    const std::string_view one = fa.substr(0, fa.find(','));
    fa.remove_prefix(std::min(fa.size(), one.size() + 1));
    std::string_view fb = b.substr(FileOf(b).size() + 1);
    while (!fb.empty()) {
      const std::string_view other = fb.substr(0, fb.find(','));
      fb.remove_prefix(std::min(fb.size(), other.size() + 1));
      if (one == other) return true;
    }
  }
  return false;
}

// The first name of `a` that reaches a byte of a name of `b`; empty when
// none does.
constexpr std::string_view Common(Files a, Files b) {
  for (std::string_view x : a) {
    for (std::string_view y : b) {
      if (Overlap(x, y)) return FileOf(x);
    }
  }
  return {};
}

// What `x` writes that `y` reads or writes; empty when nothing.
constexpr std::string_view Touched(const Step& x, const Step& y) {
  for (Files out : {x.writes, x.rewrites}) {
    for (Files in : {y.reads, y.writes, y.rewrites}) {
      const std::string_view file = Common(out, in);
      if (!file.empty()) return file;
    }
  }
  return {};
}

// The 0-based index of the step that step `s` runs ahead after; -1 when
// it names none before it.
constexpr int AheadAfter(std::span<const Step> steps, int s) {
  for (int k = 0; k < s; ++k) {
    if (std::string_view(steps[static_cast<std::size_t>(k)].title) ==
        steps[static_cast<std::size_t>(s)].ahead_after) {
      return k;
    }
  }
  return -1;
}

}  // namespace internal

// A step run ahead that may touch what a step beside it writes, or write
// what that step touches; `ahead` 0 when there is none. Steps by number
// (1-based).
struct Clash {
  int ahead = 0;
  int beside = 0;  // 0: `ahead` waits for no step before it
  std::string_view file;
};

// Checks every step of `steps` that may run ahead against each step that
// may run meanwhile: the steps after the one it waits for and before its
// turn, and every other step run ahead whose time overlaps its own (a step
// run ahead after step a, with its turn at s, runs from the end of a to the
// start of s; others started at the end of s - 1 or before, and waited
// for after a, overlap it). Returns the first clash.
constexpr Clash FindClash(std::span<const Step> steps) {
  const int count = static_cast<int>(steps.size());
  for (int s = 0; s < count; ++s) {
    const Step& ahead = steps[static_cast<std::size_t>(s)];
    if (ahead.ahead_after.empty()) continue;
    const int a = internal::AheadAfter(steps, s);
    if (a < 0) return {s + 1, 0, {}};
    for (int k = 0; k < count; ++k) {
      if (k == s) continue;
      const Step& other = steps[static_cast<std::size_t>(k)];
      bool meanwhile = a < k && k < s;
      if (!meanwhile && !other.ahead_after.empty()) {
        const int other_a = internal::AheadAfter(steps, k);
        meanwhile = other_a >= 0 && other_a < s && a < k;
      }
      if (!meanwhile) continue;
      std::string_view file = internal::Touched(ahead, other);
      if (file.empty()) file = internal::Touched(other, ahead);
      if (!file.empty()) return {s + 1, k + 1, file};
    }
  }
  return {};
}

// Called with each step just before it runs.
using BeforeStep = std::function<void(const Step&)>;

// Runs `steps`, the steps of `stage` ("Import", "Network"), in order. First
// every file a step rewrites in place is kept in memory
// (FileSystem::KeepInMemory) from then on, so that the rows its makers
// write stay there for the steps that write over them. Then each step is
// announced to ctx.progress, shown to `before` (when given), run, and
// followed by a clear all where it asks for one. Returns OK when every
// step succeeded, else the first failed status (a quit) unchanged; no
// later step runs. A step that may run ahead is started once the step it
// waits for has run, when ctx has a file system for it; at its turn its
// work is taken when it ran through, else it runs in turn as ever.
Status RunSteps(Context& ctx, std::string_view stage,
                std::span<const Step> steps,
                const BeforeStep& before = nullptr);

}  // namespace stage

#endif  // AFFILNET_STAGE_STEPS_H_
