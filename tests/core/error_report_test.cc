/*
 * Checks how an error is worded and how RunReported acts on the answer to it. RunReported runs a
 * step, and on failure asks the report, whose scripted letters stand for retry, default and quit.
 * Retry runs the step again, default gives an ok status with the outcome kDefaulted, and quit
 * gives a status that carries the active routines.
 */
#include "core/error_report.h"

#include <gtest/gtest.h>

#include <string>

#include "core/call_stack.h"
#include "testutil/scripted_report.h"

namespace core {
namespace {

using testutil::ScriptedReport;

Error OpenError() {
  Error e;
  e.subsystem = "DBFNTX";
  e.subcode = 1001;
  e.description = "Open error";
  e.file_name = "cs.dbf";
  e.os_code = 2;
  e.can_retry = true;
  e.can_default = true;
  return e;
}

// The file name is shown after the description, or the operation once the file name is empty, or
// nothing when both are. An OS code of 0 gives no OS text.
TEST(ErrorMessage, NamesFileOrOperation) {
  Error e = OpenError();
  EXPECT_EQ(e.Message(), "Error DBFNTX/1001  Open error: cs.dbf");
  EXPECT_EQ(e.OsText(), "(DOS Error 2)");
  e.file_name.clear();
  e.operation = "COPY TO";
  EXPECT_EQ(e.Message(), "Error DBFNTX/1001  Open error: COPY TO");
  e.operation.clear();
  e.os_code = 0;
  e.warning = true;
  EXPECT_EQ(e.Message(), "Warning DBFNTX/1001  Open error");
  EXPECT_EQ(e.OsText(), "");
}

TEST(RunReported, RetryRepeatsTheStepUntilItSucceeds) {
  // Attempts 1 and 2 fail and use up one R each; attempt 3 succeeds, so nothing more is asked.
  ScriptedReport report("RR");
  int attempts = 0;
  Outcome outcome;
  Status s = RunReported(
      report,
      [&] { return ++attempts < 3 ? Status::Fail(OpenError()) : Status(); },
      &outcome);
  EXPECT_TRUE(s.ok());
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(outcome, Outcome::kDone);
  EXPECT_EQ(report.asked().size(), 2u);
}

TEST(RunReported, DefaultGivesUpAndQuitCarriesTheRoutines) {
  ScriptedReport defaulting("D");
  Outcome outcome;
  EXPECT_TRUE(
      RunReported(
          defaulting, [] { return Status::Fail(OpenError()); }, &outcome)
          .ok());
  EXPECT_EQ(outcome, Outcome::kDefaulted);

  // Routines are listed innermost first, each with the line last given to Step: ISI at 5, then
  // MAIN at 8.
  ScopedRoutine main_routine("MAIN");
  main_routine.Step(8);
  ScopedRoutine inner("ISI");
  inner.Step(5);
  ScriptedReport quitting("Q");
  Status s = RunReported(quitting, [] { return Status::Fail(OpenError()); });
  ASSERT_TRUE(s.is_quit());
  ASSERT_EQ(s.routines().size(), 2u);
  EXPECT_STREQ(s.routines()[0].routine, "ISI");
  EXPECT_EQ(s.routines()[0].line, 5);
  EXPECT_EQ(s.routines()[1].line, 8);
}

TEST(RunReported, InUseOpenErrorIsPassedOverSilently) {
  // The script would answer Q, so an ok status shows that the report was never consulted.
  ScriptedReport report("Q");
  Error e = OpenError();
  e.os_code = InUseCode();
  Outcome outcome;
  EXPECT_TRUE(RunReported(
                  report, [&] { return Status::Fail(e); }, &outcome)
                  .ok());
  EXPECT_EQ(outcome, Outcome::kDefaulted);
  EXPECT_TRUE(report.asked().empty());
}

TEST(RunReported, AnswersTheErrorDoesNotAllowAreAskedAgain) {
  // R and D are both refused because the error allows neither, so only the third answer, Q, ends
  // the loop.
  ScriptedReport report("RDQ");
  Error e = OpenError();
  e.can_retry = false;
  e.can_default = false;
  Status s = RunReported(report, [&] { return Status::Fail(e); });
  EXPECT_TRUE(s.is_quit());
  EXPECT_EQ(report.asked().size(), 3u);
}

}  // namespace
}  // namespace core
