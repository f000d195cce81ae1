// FindClash: a table in which a step run ahead may touch what a step
// running meanwhile writes, or write what that step touches, is refused;
// fields of one table kept apart are no clash.
#include "stage/steps.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace stage {
namespace {

Status A(Context&) { return Status(); }
Status B(Context&) { return Status(); }
Status C(Context&) { return Status(); }
Status D(Context&) { return Status(); }
Status E(Context&) { return Status(); }

using Name = std::string_view;
constexpr Name kT[] = {"t.dbf"};
constexpr Name kU[] = {"u.dbf"};
constexpr Name kUV[] = {"u.dbf", "v.dbf"};
constexpr Name kV[] = {"v.dbf"};
constexpr Name kTKey[] = {"t.dbf:nr"};
constexpr Name kTKeyText[] = {"t.dbf:nr,ab"};
constexpr Name kTRef[] = {"t.dbf:cr"};
constexpr Name kTRefKey[] = {"t.dbf:cr,nr"};

// A, then B and C beside D, which runs ahead after A; E last.
constexpr Step kFine[] = {
    {.title = "a", .line = 0, .run = &A, .writes = kT},
    {.title = "b", .line = 0, .run = &B, .reads = kT},
    {.title = "c", .line = 0, .run = &C, .rewrites = kTRef},
    {.title = "d",
     .line = 0,
     .run = &D,
     .reads = kTKeyText,
     .writes = kU,
     .ahead_after = "a"},
    {.title = "e", .line = 0, .run = &E, .reads = kU, .writes = kT},
};
static_assert(FindClash(kFine).ahead == 0);

TEST(FindClash, RefusesAStepRunAheadThatTouchesWhatAStepBesideItWrites) {
  struct Case {
    const char* what;
    // Changes made to kFine.
    void (*change)(std::vector<Step>&);
    Clash clash;
  };
  const Case kCases[] = {
      {"reads what a step beside writes",
       [](std::vector<Step>& s) { s[1].writes = kTKey; },
       {4, 2, "t.dbf"}},
      {"writes what a step beside reads",
       [](std::vector<Step>& s) { s[1].reads = kU; },
       {4, 2, "u.dbf"}},
      {"writes what a step beside writes",
       [](std::vector<Step>& s) { s[2].writes = kU; },
       {4, 3, "u.dbf"}},
      {"reads a field a step beside rewrites",
       [](std::vector<Step>& s) { s[2].rewrites = kTRefKey; },
       {4, 3, "t.dbf"}},
      {"a step beside rewrites a table named without fields",
       [](std::vector<Step>& s) { s[3].reads = kT; },
       {4, 3, "t.dbf"}},
      {"two steps run ahead at once, one reading what the other writes",
       [](std::vector<Step>& s) {
         s[4].ahead_after = "c";  // from the end of c to the start of e
         s[4].reads = kV;
         s[3].writes = kUV;
       },
       {4, 5, "v.dbf"}},
      {"waits for no step before it",
       [](std::vector<Step>& s) { s[3].ahead_after = "e"; },
       {4, 0, ""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<Step> steps(std::begin(kFine), std::end(kFine));
    c.change(steps);
    const Clash clash = FindClash(steps);
    EXPECT_EQ(clash.ahead, c.clash.ahead);
    EXPECT_EQ(clash.beside, c.clash.beside);
    EXPECT_EQ(clash.file, c.clash.file);
  }
}

TEST(FindClash, StepsBeforeAndAfterItsTimeMayTouchAnything) {
  std::vector<Step> steps(std::begin(kFine), std::end(kFine));
  // a writes what d reads and e writes what d reads: before it starts and
  // after it is taken. Two steps run ahead at times apart share files too.
  steps[0].writes = kTKeyText;
  steps[4].writes = kTKeyText;
  EXPECT_EQ(FindClash(steps).ahead, 0);
  steps[4].ahead_after = "d";  // from the end of d
  steps[4].reads = kU;
  EXPECT_EQ(FindClash(steps).ahead, 0);
}

}  // namespace
}  // namespace stage
