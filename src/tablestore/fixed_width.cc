// Fixed-width text files: one line per record, fields in columns of their
// width without separators, lines ended by CR LF. Export writes a 0x1A
// after the last line; import ignores a 0x1A that is the file's last byte.
#include <algorithm>
#include <cstring>

#include "core/error_catalogue.h"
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

}  // namespace

Status Workspace::ExportText(std::string_view file,
                             const std::vector<std::string>& names) {
  Area* a = nullptr;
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
  Area* a = nullptr;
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

  const auto& fields = a->fields();
  std::size_t width = 0;  // L: the columns of every character/numeric field
  bool raw = true;
  for (const dbf::FieldDescriptor& f : fields) {
    if (f.type == dbf::kMemo) {
      raw = false;
    } else {
      width += static_cast<std::size_t>(f.width);
    }
  }
  int area = current_;
  std::uint64_t generation = a->generation();
  std::string line;  // the first `width` bytes of the line being read
  line.reserve(width);
  std::uint64_t line_bytes = 0;
  // The imported records the passes have not yet run over start here.
  std::int64_t unpassed = 1;
  auto run_passes = [&]() -> Status {
    Area* now = AreaAt(area);
    if (now == nullptr || now->generation() != generation) return Status();
    std::int64_t last = now->count();
    if (last < unpassed) return Status();
    RETURN_IF_ERROR(RunPasses(area, generation, unpassed, last, passes));
    unpassed = last + 1;
    return Status();
  };

  auto store_line = [&]() -> Status {
    RETURN_IF_ERROR(core::RunReported(report_, [&]() { return a->Append(); }));
    if (raw) {
      // Every field is character or numeric, in table order: the columns
      // are copied into the record unchanged, numbers without conversion,
      // and blank padded.
      std::uint8_t* columns = a->MutableRecord() + 1;
      std::memcpy(columns, line.data(), line.size());
      std::memset(columns + line.size(), ' ', width - line.size());
    } else {
      line.resize(width, ' ');
      std::size_t at = 0;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const dbf::FieldDescriptor& f = fields[i];
        if (f.type == dbf::kMemo) continue;
        std::string_view bytes(line.data() + at,
                               static_cast<std::size_t>(f.width));
        at += static_cast<std::size_t>(f.width);
        Field field{area,    static_cast<int>(i), f.type,
                    f.width, f.decimals,          generation};
        if (f.type == dbf::kCharacter) {
          RETURN_IF_ERROR(Replace(field, bytes));
        } else {
          RETURN_IF_ERROR(Replace(field, text::Val(bytes).value));
        }
      }
    }
    line.clear();
    line_bytes = 0;
    return Status();
  };
  // A line ended by CR LF: its record goes in, and the passes run on it
  // while it is the current record, before it is first written. *stop:
  // the table has left the area meanwhile, so the import ends.
  auto end_line = [&](bool* stop) -> Status {
    RETURN_IF_ERROR(store_line());
    *stop = AreaAt(area) != a;
    if (*stop || passes.empty()) return Status();
    RETURN_IF_ERROR(run_passes());
    *stop = AreaAt(area) != a || a->generation() != generation;
    return Status();
  };
  auto add = [&](const std::uint8_t* bytes, std::size_t n) {
    if (line.size() < width) {
      line.append(reinterpret_cast<const char*>(bytes),
                  std::min(n, width - line.size()));
    }
    line_bytes += n;
  };

  std::vector<std::uint8_t> chunk(kChunk);
  // The previous block ended in a CR: a line end if this one opens with LF.
  bool cr_pending = false;
  for (std::uint64_t offset = 0; offset < size;) {
    std::size_t got = 0;
    std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(kChunk, size - offset));
    int error = in->ReadAt(offset, std::span(chunk.data(), want), &got);
    if (error != 0) {
      return core::Report(report_, core::errors::SdfOpen(path, error));
    }
    if (got == 0) break;
    const std::uint8_t* bytes = chunk.data();
    std::size_t end = got;  // a 0x1A that is the file's last byte is left
    if (offset + got == size && bytes[end - 1] == kEndOfFile) --end;
    std::size_t next = 0;  // where the search for the next CR goes on
    std::size_t from = 0;  // the first byte of the line not yet added
    bool stop = false;
    if (cr_pending && end > 0) {
      cr_pending = false;
      if (bytes[0] == kLf) {
        next = from = 1;
        RETURN_IF_ERROR(end_line(&stop));
        if (stop) return Status();
      } else {
        add(&kCr, 1);
      }
    }
    // Only CR LF ends a line; a CR before any other byte, and an LF after
    // any other byte, belong to the line.
    for (;;) {
      const void* found = std::memchr(bytes + next, kCr, end - next);
      if (found == nullptr) {
        add(bytes + from, end - from);
        break;
      }
      std::size_t cr = static_cast<std::size_t>(
          static_cast<const std::uint8_t*>(found) - bytes);
      if (cr + 1 == end) {
        add(bytes + from, cr - from);
        cr_pending = true;
        break;
      }
      next = cr + 1;
      if (bytes[next] != kLf) continue;
      add(bytes + from, cr - from);
      next = from = cr + 2;
      RETURN_IF_ERROR(end_line(&stop));
      if (stop) return Status();
    }
    offset += got;
    if (read) read(offset, size);
  }
  if (cr_pending) add(&kCr, 1);
  if (line_bytes > 0) RETURN_IF_ERROR(store_line());
  if (passes.empty()) return Status();
  RETURN_IF_ERROR(run_passes());
  // Where EvalPasses ends: the end position.
  a = AreaAt(area);
  if (a == nullptr || a->generation() != generation) return Status();
  return core::RunReported(report_, [&]() { return a->GoTo(a->count() + 1); });
}

}  // namespace tablestore
