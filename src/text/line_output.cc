#include "text/line_output.h"

#include <utility>
#include <vector>

#include "core/error_catalogue.h"
#include "core/file_name.h"

namespace text {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kEndMark = 0x1A;
// File output collects in memory and goes to disk in blocks of this size.
constexpr std::size_t kFlushSize = std::size_t{64} * 1024;

}  // namespace

// One open output file with its write buffer.
class LineOutput::Channel {
 public:
  Channel(std::string name, std::unique_ptr<core::File> file, bool end_mark)
      : name_(std::move(name)), file_(std::move(file)), end_mark_(end_mark) {}

  Status Write(core::ErrorReport& report, std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushSize) return Flush(report);
    return Status();
  }

  // Writes the end mark when this file takes one, then everything buffered.
  Status Close(core::ErrorReport& report) {
    if (end_mark_) buffer_ += kEndMark;
    RETURN_IF_ERROR(Flush(report));
    if (int error = file_->Flush()) {
      return core::Report(report, core::errors::TermWrite(name_, error));
    }
    return Status();
  }

 private:
  Status Flush(core::ErrorReport& report) {
    if (buffer_.empty()) return Status();
    std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(buffer_.data()), buffer_.size());
    int error = file_->WriteAt(offset_, bytes);
    // The bytes are given up either way: on a failed write the user can
    // only quit, and a retry of the same write would fail the same way.
    offset_ += buffer_.size();
    buffer_.clear();
    if (error != 0) {
      return core::Report(report, core::errors::TermWrite(name_, error));
    }
    return Status();
  }

  std::string name_;
  std::unique_ptr<core::File> file_;
  bool end_mark_;
  std::uint64_t offset_ = 0;
  std::string buffer_;
};

LineOutput::LineOutput(core::FileSystem& fs, core::ErrorReport& report,
                       ConsoleSink* console)
    : fs_(fs), report_(report), console_sink_(console) {}

LineOutput::~LineOutput() { (void)CloseAll(); }

Status LineOutput::QOut() { return Deliver(kLineEnd); }

Status LineOutput::QOut(std::string_view text) {
  RETURN_IF_ERROR(Deliver(kLineEnd));
  return QQOut(text);
}

Status LineOutput::QQOut(std::string_view text) {
  if (text.empty()) return Status();
  return Deliver(text);
}

Status LineOutput::Deliver(std::string_view bytes) {
  // Channel by channel: screen, alternate file, printer file. The printer
  // margin is 0, so a printer line gets no leading blanks.
  if (console_on_ && console_sink_ != nullptr) {
    console_sink_->WriteConsole(bytes);
  }
  if (alternate_on_ && alternate_ != nullptr) {
    RETURN_IF_ERROR(alternate_->Write(report_, bytes));
  }
  if (printer_on_ && printer_ != nullptr) {
    RETURN_IF_ERROR(printer_->Write(report_, bytes));
  }
  return Status();
}

void LineOutput::SetConsole(bool on) { console_on_ = on; }
bool LineOutput::console() const { return console_on_; }
void LineOutput::SetAlternate(bool on) { alternate_on_ = on; }
void LineOutput::SetPrinter(bool on) { printer_on_ = on; }

Status LineOutput::SetAlternateFile(std::string_view name, bool end_mark) {
  return OpenChannel(&alternate_, core::WithExtensionIfNone(name, ".txt"),
                     name.empty(), end_mark, &core::errors::AlternateCreate);
}

Status LineOutput::SetPrinterFile(std::string_view name) {
  return OpenChannel(&printer_, core::WithExtensionIfNone(name, ".prn"),
                     name.empty(), false, &core::errors::PrinterCreate);
}

Status LineOutput::OpenChannel(std::unique_ptr<Channel>* channel,
                               const std::string& name, bool close_only,
                               bool end_mark, CreateError create_error) {
  if (*channel != nullptr) {
    std::unique_ptr<Channel> closing = std::move(*channel);
    RETURN_IF_ERROR(closing->Close(report_));
  }
  if (close_only) return Status();
  std::unique_ptr<core::File> file;
  // Default: the channel stays without a file and its output is dropped.
  core::Outcome outcome;
  RETURN_IF_ERROR(core::RunReported(
      report_,
      [&]() {
        int error = fs_.Create(name, &file);
        if (error == 0) return Status();
        return Status::Fail(
            create_error(name, error, core::SourceLocation::Current()));
      },
      &outcome));
  if (outcome == core::Outcome::kDone) {
    *channel = std::make_unique<Channel>(name, std::move(file), end_mark);
  }
  return Status();
}

Status LineOutput::ClearAll() {
  alternate_on_ = false;
  return SetAlternateFile("");
}

Status LineOutput::CloseAll() {
  Status alternate = SetAlternateFile("");
  Status printer = SetPrinterFile("");
  if (alternate.is_quit()) return alternate;
  if (!printer.ok()) return printer;
  return alternate;
}

}  // namespace text
