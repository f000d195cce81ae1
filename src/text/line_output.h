// Line output: QOUT (line end, then the text) and QQOUT (the text alone) to
// up to three channels at once: the screen (when console output is on), the
// alternate file and the printer file (each when switched on and open).
// The line end is CR LF. Closing an alternate file writes one byte 0x1A
// after its last byte; closing a printer file writes nothing more.
//
// File output is buffered; a create that fails reports TERM/2013 (alternate)
// or TERM/2014 (printer) with retry and default; a write that fails reports
// TERM/1011 "Write error" with the file name and OS code, Quit only.
#ifndef AFFILNET_TEXT_LINE_OUTPUT_H_
#define AFFILNET_TEXT_LINE_OUTPUT_H_

#include <memory>
#include <string>
#include <string_view>

#include "core/error_report.h"
#include "core/file_system.h"
#include "core/status.h"

namespace text {

using core::Status;

// Where console text goes: the screen model, which interprets CR, LF,
// wrapping and scrolling.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void WriteConsole(std::string_view bytes) = 0;
};

class LineOutput {
 public:
  // `console` may be null (no screen).
  LineOutput(core::FileSystem& fs, core::ErrorReport& report,
             ConsoleSink* console);
  ~LineOutput();  // closes open files as at the end of the run
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  Status QOut();                       // the line end only
  Status QOut(std::string_view text);  // line end, then text
  Status QQOut(std::string_view text);

  void SetConsole(bool on);
  bool console() const;
  void SetAlternate(bool on);
  void SetPrinter(bool on);
  // Closes the open file of the channel (alternate: with its 0x1A unless it
  // was opened with end_mark false), then creates `name` afresh (".txt"
  // added for the alternate file, ".prn" for the printer file, when the name
  // has no extension); "" only closes. `end_mark` false: this file gets no
  // 0x1A when it is closed (for readers that reject the byte).
  Status SetAlternateFile(std::string_view name, bool end_mark = true);
  Status SetPrinterFile(std::string_view name);
  // The part of clear all that concerns line output: alternate output off,
  // alternate file closed.
  Status ClearAll();
  // Closes both files; used at the end of the run.
  Status CloseAll();

 private:
  class Channel;
  Status Deliver(std::string_view bytes);
  // The catalogue's create error of a channel.
  using CreateError = core::Error (*)(const std::string& file, int os_code,
                                      core::SourceLocation where);
  Status OpenChannel(std::unique_ptr<Channel>* channel, const std::string& name,
                     bool close_only, bool end_mark, CreateError create_error);
  core::FileSystem& fs_;
  core::ErrorReport& report_;
  ConsoleSink* console_sink_;
  bool console_on_ = true;
  bool alternate_on_ = false;
  bool printer_on_ = false;
  std::unique_ptr<Channel> alternate_;
  std::unique_ptr<Channel> printer_;
};

}  // namespace text

#endif  // AFFILNET_TEXT_LINE_OUTPUT_H_
