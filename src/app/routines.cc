#include "app/routines.h"

#include <span>
#include <string>
#include <string_view>

#include "core/call_stack.h"
#include "core/error_catalogue.h"
#include "network/pipeline.h"
#include "network/steps.h"
#include "stage/steps.h"
#include "text/text.h"
#include "wos/pipeline.h"
#include "wos/steps.h"

namespace app {
namespace {

using core::Status;

constexpr std::string_view kInput = "data.txt";

constexpr std::string_view kIntroduction[] = {
    "",
    "   Analysis of institutional collaboration for sets with more ",
    "   than 1024 unique institutional names.",
    "   Input is data from Web-of-Science in the plain text format (tagged). ",
    "",
    "   The input file has to be named \"data.txt\". ",
    "   This version is limited to input files not larger than 2 GByte.",
    "   ",
    "   The output file is called \"mtrx.net\" for integer counting, and",
    "   \"fmtrx.net\" for fractional counting. ",
    "",
};
constexpr int kQuestionRow = 16;
constexpr int kQuestionCol = 1;
constexpr std::string_view kSkipQuestion =
    "Do you wish to skip the database management? (Y/N) ";
constexpr int kMessageRow = 10;
constexpr int kMessageCol = 10;
constexpr std::string_view kNoInput =
    " There is no file data.txt.                 ";
constexpr std::string_view kNetworkIntro[] = {
    "",
    "      The computer is operating on the files.",
    "",
};
constexpr int kNetworkProcessingRow = 10;
constexpr int kNetworkProcessingCol = 1;
constexpr std::string_view kNetworkProcessing = "Processing ...";

// Lines longer than a source line are written in two joined halves.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
constexpr std::string_view kImportIntroduction[] = {
    "",
    "The data are from ISI's Web-of-Science in the format \"Plain text\".",
    "The program assumes a file with input and with the name \"data.txt\".",
    "",
    "Note that the default name for the saved file is \"savedrecs.txt\". ",
    "This is too long a filename for this program to handle. ",
    "Rename it into \"data.txt\", please.",
    "",
    "The output is the organization of this information in files which "
    "allow for ",
    "relational database management (e.g., MS Access) or separate analysis "
    "as ",
    "spreadsheets. These files are in the dBASE-format.",
    "",
    "The program uses a lot of diskspace which is given free thereafter.",
    "Without sufficient diskspace an error is generated and the routine "
    "stops.",
    "",
};
// NOLINTEND(bugprone-suspicious-missing-comma)
constexpr std::string_view kAnyKey = "Any key >";
constexpr std::string_view kNoInputRetry = " There is no file data.txt";
constexpr int kRetryRow = 11;
constexpr std::string_view kRetryQuestion = " Retry? (Y/N) ";
constexpr std::string_view kProcessing = "Processing. Please wait.";
constexpr int kProcessingCol = 1;

// What the import shows on the screen before a step.
enum class ScreenAction {
  kNone,
  kClearProcessingRow12,  // clear, "Processing" on row 12, console off
  kProcessingRow13,       // "Processing" on row 13 too
  kClearProcessingRow14,  // clear, "Processing" on row 14 alone
  kClear,                 // clear; the screen stays empty from here on
};

// The screen before each import step, keyed by the step; a step not listed
// shows nothing new.
constexpr struct {
  Status (*step)(stage::Context&);
  ScreenAction screen;
} kImportScreens[] = {
    {&wos::NormalizeInput, ScreenAction::kClearProcessingRow12},
    {&wos::LoadTaggedLines, ScreenAction::kProcessingRow13},
    {&wos::FillMultiLineFields, ScreenAction::kClearProcessingRow14},
    {&wos::BuildAddressTables, ScreenAction::kClear},
    {&wos::BuildCitedReferences, ScreenAction::kClear},
};

ScreenAction ScreenBefore(const stage::Step& step) {
  for (const auto& entry : kImportScreens) {
    if (entry.step == step.run) return entry.screen;
  }
  return ScreenAction::kNone;
}

void Show(Console& console, stage::Context& ctx, ScreenAction action) {
  switch (action) {
    case ScreenAction::kNone:
      break;
    case ScreenAction::kClearProcessingRow12:
      console.Clear();
      console.WriteAt(12, kProcessingCol, kProcessing);
      ctx.out.SetConsole(false);
      break;
    case ScreenAction::kProcessingRow13:
      console.WriteAt(13, kProcessingCol, kProcessing);
      break;
    case ScreenAction::kClearProcessingRow14:
      console.Clear();
      console.WriteAt(14, kProcessingCol, kProcessing);
      break;
    case ScreenAction::kClear:
      console.Clear();
      break;
  }
}

Status WriteLines(stage::Context& ctx,
                  std::span<const std::string_view> lines) {
  for (std::string_view line : lines) RETURN_IF_ERROR(ctx.out.QOut(line));
  return Status();
}

// "Y/N" questions take only N or n as no; anything else, a blank included,
// counts as yes.
bool IsNo(char answer) {
  std::string_view text(&answer, 1);
  return text::PrefixEqual(text, "N") || text::PrefixEqual(text, "n");
}

// Takes the directory for this run alone until the program ends, so that
// a second run started here cannot erase or cut the files under this one.
// A directory that cannot be locked at all (flock refused or missing, as on
// some network file systems) leaves the run unlocked and says nothing: the
// lock guards against a second run, it is never a reason to stop this one.
Status LockDirectory(stage::Context& ctx) {
  return core::RunReported(ctx.report, [&ctx]() {
    if (ctx.fs.LockDirectory() == core::InUseCode()) {
      return Status::Fail(core::errors::DirectoryInUse());
    }
    return Status();
  });
}

}  // namespace

Status Isi(Console& console, stage::Context& ctx) {
  core::ScopedRoutine routine("ISI");
  routine.Step(1);
  RETURN_IF_ERROR(stage::ClearAll(ctx));
  console.Clear();

  routine.Step(2);
  RETURN_IF_ERROR(WriteLines(ctx, kImportIntroduction));
  RETURN_IF_ERROR(Wait(console, ctx.out, kAnyKey));

  routine.Step(3);
  if (!ctx.files.Exists(std::string(kInput))) {
    char retry = ' ';
    console.Clear();
    do {
      console.WriteAt(kMessageRow, kMessageCol, kNoInputRetry);
      console.WriteAt(kRetryRow, kMessageCol, kRetryQuestion);
      console.SetPos(console.Row(), console.Col() + 1);
      retry = ReadAnswerField(console, retry);
      if (IsNo(retry)) return stage::ClearAll(ctx);
      // Without keys the question would be asked for ever: leave the
      // import as a "no" does.
      if (console.input_ended() && !ctx.files.Exists(std::string(kInput))) {
        return stage::ClearAll(ctx);
      }
    } while (!ctx.files.Exists(std::string(kInput)));
  }

  // The tables change from here on: the network files of an earlier run
  // must not stand beside them if this run stops before its own.
  network::EraseNetworkFiles(ctx);
  return wos::RunImport(ctx, [&](const stage::Step& step) {
    routine.Step(step.line);
    Show(console, ctx, ScreenBefore(step));
    console.Flush();
  });
}

Status Main(Console& console, stage::Context& ctx) {
  core::ScopedRoutine routine("MAIN");
  routine.Step(1);
  console.Clear();
  RETURN_IF_ERROR(LockDirectory(ctx));

  routine.Step(2);
  RETURN_IF_ERROR(WriteLines(ctx, kIntroduction));

  routine.Step(3);
  char answer = 'N';
  console.WriteAt(kQuestionRow, kQuestionCol, kSkipQuestion);
  console.SetPos(console.Row(), console.Col() + 1);
  answer = ReadAnswerField(console, answer);

  routine.Step(4);
  if (IsNo(answer)) {
    routine.Step(5);
    if (!ctx.files.Exists(std::string(kInput))) {
      console.Clear();
      console.WriteAt(kMessageRow, kMessageCol, kNoInput);
      return Wait(console, ctx.out);
    }
    routine.Step(6);
    console.Clear();
    RETURN_IF_ERROR(Isi(console, ctx));
    routine.Step(7);
    ctx.out.SetConsole(true);
  }

  routine.Step(8);
  console.Clear();
  RETURN_IF_ERROR(WriteLines(ctx, kNetworkIntro));
  console.Flush();
  RETURN_IF_ERROR(network::RunNetwork(ctx, [&](const stage::Step& step) {
    if (step.run != &network::WriteNetworkFiles) return;
    console.Clear();
    console.WriteAt(kNetworkProcessingRow, kNetworkProcessingCol,
                    kNetworkProcessing);
    console.Flush();
  }));

  routine.Step(9);
  ctx.out.SetConsole(true);
  return stage::ClearAll(ctx);
}

}  // namespace app
