// Fixed-width text files: one line per record, fields in columns of their
// width without separators, lines ended by CR LF. Export writes a 0x1A
// after the last line; import ignores a 0x1A that is the file's last byte.
#include <algorithm>
#include <cstring>

#include "core/error_catalogue.h"
#include "tablestore/line_splitter.h"
#include "tablestore/work_area.h"
#include "tablestore/workspace.h"
#include "text/number.h"
#include "text/text.h"

namespace tablestore {
namespace {

constexpr std::uint8_t kCr = '\r';
constexpr std::uint8_t kLf = '\n';
constexpr std::uint8_t kEndOfFile = 0x1A;
constexpr std::size_t kChunk = 64 * 1024;

// Sequential writer that collects lines and writes them in large pieces.
class TextWriter {
 public:
  TextWriter(core::File& file, std::string path)
      : file_(file), path_(std::move(path)) {}

  Status Put(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kChunk) return Flush();
    return Status();
  }

  Status Flush() {
    if (buffer_.empty()) return Status();
    int error = file_.WriteAt(
        offset_,
        std::span(reinterpret_cast<const std::uint8_t*>(buffer_.data()),
                  buffer_.size()));
    if (error != 0) return Status::Fail(core::errors::SdfWrite(path_, error));
    offset_ += buffer_.size();
    buffer_.clear();
    return Status();
  }

  // Writes what is left and waits for the file to finish it.
  Status Finish() {
    RETURN_IF_ERROR(Flush());
    if (int error = file_.Flush()) {
      return Status::Fail(core::errors::SdfWrite(path_, error));
    }
    return Status();
  }

 private:
  core::File& file_;
  std::string path_;
  std::string buffer_;
  std::uint64_t offset_ = 0;
};

// Stores lines of a fixed-width text file as records appended to the
// table of one work area: each line holds the columns of the character
// and numeric fields in table order, blank padded when it is short.
class LineStore {
 public:
  // The table open in `area` as `generation`, held by `a`.
  LineStore(Workspace& db, core::ErrorReport& report, WorkArea& a, int area,
            std::uint64_t generation)
      : db_(db), report_(report), a_(a), area_(area), generation_(generation) {
    for (const dbf::FieldDescriptor& f : a.fields()) {
      if (f.type == dbf::kMemo) {
        raw_ = false;
      } else {
        width_ += static_cast<std::size_t>(f.width);
      }
    }
  }

  // The columns of every character and numeric field.
  std::size_t width() const { return width_; }

  // Appends a record holding `line` (at most width() bytes); it stays the
  // current record.
  Status Store(const std::string& line) {
    RETURN_IF_ERROR(core::RunReported(report_, [&]() { return a_.Append(); }));
    if (raw_) {
      // Every field is character or numeric, in table order: the columns
      // are copied into the record unchanged, numbers without conversion,
      // and blank padded.
      std::uint8_t* columns = a_.MutableRecord() + 1;
      std::memcpy(columns, line.data(), line.size());
      std::memset(columns + line.size(), ' ', width_ - line.size());
      return Status();
    }
    padded_.assign(line);
    padded_.resize(width_, ' ');
    const auto& fields = a_.fields();
    std::size_t at = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const dbf::FieldDescriptor& f = fields[i];
      if (f.type == dbf::kMemo) continue;
      std::string_view bytes(padded_.data() + at,
                             static_cast<std::size_t>(f.width));
      at += static_cast<std::size_t>(f.width);
      Field field{area_,   static_cast<int>(i), f.type,
                  f.width, f.decimals,          generation_};
      if (f.type == dbf::kCharacter) {
        RETURN_IF_ERROR(db_.Replace(field, bytes));
      } else {
        RETURN_IF_ERROR(db_.Replace(field, text::Val(bytes).value));
      }
    }
    return Status();
  }

 private:
  Workspace& db_;
  core::ErrorReport& report_;
  WorkArea& a_;
  const int area_;
  const std::uint64_t generation_;
  std::size_t width_ = 0;
  bool raw_ = true;
  std::string padded_;  // a line blank padded to width_
};

}  // namespace

Status Workspace::ExportText(std::string_view file,
                             const std::vector<std::string>& names) {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("__DBSDF", &a));
  if (a == nullptr) return Status();
  std::string path = core::WithExtensionIfNone(file, ".txt");
  const auto& fields = a->fields();
  std::vector<std::size_t> columns;
  if (names.empty()) {
    for (std::size_t i = 0; i < fields.size(); ++i) columns.push_back(i);
  } else {
    for (const std::string& name : names) {
      std::string upper = text::Upper(text::Trim(name));
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == upper) columns.push_back(i);
      }
    }
  }
  std::unique_ptr<core::File> out;
  core::Outcome outcome;
  RETURN_IF_ERROR(core::RunReported(
      report_,
      [&]() -> Status {
        if (int error = fs_.Create(path, &out)) {
          return Status::Fail(core::errors::SdfCreate(path, error));
        }
        return Status();
      },
      &outcome));
  if (outcome == core::Outcome::kDefaulted) return Status();
  TextWriter writer(*out, path);
  std::string line;
  std::int64_t lines = 0;
  RETURN_IF_ERROR(core::RunReported(report_, [&]() { return a->GoTop(); }));
  while (!a->eof()) {
    const std::uint8_t* record = a->record();
    if (record[0] != dbf::kDeleted) {
      line.clear();
      for (std::size_t i : columns) {
        const dbf::FieldDescriptor& f = fields[i];
        std::string_view bytes(reinterpret_cast<const char*>(record) + f.offset,
                               static_cast<std::size_t>(f.width));
        if (f.type == dbf::kCharacter) {
          line.append(bytes);
        } else if (f.type == dbf::kNumeric) {
          std::string digits =
              text::Str(text::Val(bytes).value, f.width, f.decimals);
          line.append(digits);
          if (!digits.empty() &&
              digits.find_first_not_of('*') == std::string::npos) {
            RETURN_IF_ERROR(core::Report(
                report_, core::errors::SdfDataWidth(text::Upper(f.name))));
          }
        }
      }
      line.push_back(static_cast<char>(kCr));
      line.push_back(static_cast<char>(kLf));
      RETURN_IF_ERROR(
          core::RunReported(report_, [&]() { return writer.Put(line); }));
      ++lines;
    }
    RETURN_IF_ERROR(core::RunReported(report_, [&]() { return a->Skip(); }));
  }
  if (lines > 0) {
    char end = static_cast<char>(kEndOfFile);
    RETURN_IF_ERROR(core::RunReported(
        report_, [&]() { return writer.Put(std::string_view(&end, 1)); }));
  }
  return core::RunReported(report_, [&]() { return writer.Finish(); });
}

Status Workspace::ImportText(std::string_view file,
                             std::span<const RecordPass> passes,
                             const ByteProgress& read) {
  WorkArea* a = nullptr;
  RETURN_IF_ERROR(CurrentOrReport("__DBSDF", &a));
  if (a == nullptr) return Status();
  if (!passes.empty() && (a->has_order() || a->count() > 0)) {
    // Records from before, or an order to follow: the passes come after.
    RETURN_IF_ERROR(ImportText(file, {}, read));
    return EvalPasses(passes);
  }
  std::string path = core::WithExtensionIfNone(file, ".txt");
  std::unique_ptr<core::File> in;
  std::uint64_t size = 0;
  core::Outcome outcome;
  RETURN_IF_ERROR(core::RunReported(
      report_,
      [&]() -> Status {
        int error = fs_.Open(path, core::OpenMode::kReadShared, &in);
        if (error == 0) error = in->Size(&size);
        if (error != 0) return Status::Fail(core::errors::SdfOpen(path, error));
        return Status();
      },
      &outcome));
  if (outcome == core::Outcome::kDefaulted) return Status();

  const int area = current_;
  const std::uint64_t generation = a->generation();
  LineStore store(*this, report_, *a, area, generation);
  // The imported records the passes have not yet run over start here.
  std::int64_t unpassed = 1;
  auto run_passes = [&]() -> Status {
    WorkArea* now = AreaAt(area);
    if (now == nullptr || now->generation() != generation) return Status();
    std::int64_t last = now->count();
    if (last < unpassed) return Status();
    RETURN_IF_ERROR(RunPasses(area, generation, unpassed, last, passes));
    unpassed = last + 1;
    return Status();
  };

  LineSplitter lines(store.width());
  std::vector<std::uint8_t> chunk(kChunk);
  for (std::uint64_t offset = 0; offset < size;) {
    std::size_t got = 0;
    std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(kChunk, size - offset));
    int error = in->ReadAt(offset, std::span(chunk.data(), want), &got);
    if (error != 0) {
      return core::Report(report_, core::errors::SdfOpen(path, error));
    }
    if (got == 0) break;
    lines.Feed(std::span(chunk.data(), got), offset + got == size);
    while (lines.Next()) {
      // A line ended by CR LF: its record goes in, and the passes run on
      // it while it is the current record, before it is first written.
      // The import ends when the table has left the area meanwhile.
      RETURN_IF_ERROR(store.Store(lines.line()));
      if (AreaAt(area) != a) return Status();
      if (passes.empty()) continue;
      RETURN_IF_ERROR(run_passes());
      if (AreaAt(area) != a || a->generation() != generation) return Status();
    }
    offset += got;
    if (read) read(offset, size);
  }
  if (lines.Finish()) RETURN_IF_ERROR(store.Store(lines.line()));
  if (passes.empty()) return Status();
  RETURN_IF_ERROR(run_passes());
  // Where EvalPasses ends: the end position.
  a = AreaAt(area);
  if (a == nullptr || a->generation() != generation) return Status();
  return core::RunReported(report_, [&]() { return a->GoTo(a->count() + 1); });
}

}  // namespace tablestore
