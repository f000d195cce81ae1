/*
 * Lays records out as tagged text and streams them into one file or a run of numbered parts. Add
 * is called once per record and opens the first part itself, then Finish closes the last part and
 * settles the file names. OpenPart, Write and ClosePart share the open stream, the byte counts and
 * the last byte written; from these Add decides where a line end is missing and where to cut.
 * Failures come back as a Status carrying errno.
 */
#include "convert/writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "convert/convert_errors.h"

namespace convert {
namespace {

constexpr std::uint64_t kBlock = 100;

bool IsControl(unsigned char u) { return u < 0x20 || u == 0x7F; }

// Whether `text` may hold a control byte: eight bytes at a time, a byte
// below 0x20 or equal to 0x7F sets its top bit in the test (a byte above
// 0x80 may too, and then the caller looks closer).
bool MayHoldControl(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, text.data() + i, 8);
    const std::uint64_t below = x - kOnes * 0x20;
    const std::uint64_t del = (x ^ (kOnes * 0x7F)) - kOnes;
    // Tab, 0x09, less 0x20 wraps to 0xE9 and shows its top bit, while 'A', 0x41, gives 0x21 and
    // does not; 0x7F becomes 0, then 0xFF. Masking with ~x drops bytes that had the top bit
    // already, so UTF-8 letters do not count. A borrow into the next byte starts only at a real
    // hit, so it cannot raise a false one.
    if (((below | del) & ~x & kHigh) != 0) return true;
  }
  for (; i < text.size(); ++i) {
    if (IsControl(static_cast<unsigned char>(text[i]))) return true;
  }
  return false;
}

// Appends `value` with its control bytes as blanks: copied whole, and
// mended in place where the quick test finds one might be there.
void AppendValue(std::string_view value, std::string* out) {
  // Mending starts here because the text before it holds line feeds of the layout, which would
  // turn into blanks too.
  const std::size_t start = out->size();
  out->append(value);
  if (!MayHoldControl(value)) return;
  for (std::size_t i = start; i < out->size(); ++i) {
    if (IsControl(static_cast<unsigned char>((*out)[i]))) (*out)[i] = ' ';
  }
}

std::string_view LineEndOf(std::string_view bytes) {
  // Tested first, since a CRLF ending would otherwise fall through to the plain "\n".
  if (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n") {
    return "\r\n";
  }
  if (!bytes.empty() && bytes.back() == '\r') return "\r";
  return "\n";
}

}  // namespace

void LayOut(const Record& record, std::string* out) {
  out->clear();
  for (const Field& field : record.fields) {
    bool first = true;
    for (const std::string& line : field.lines) {
      // `first` stays set across empty lines, so the tag lands on the first line with text, and a
      // field without any leaves no trace.
      if (line.empty()) continue;
      if (first) {
        out->append(std::string_view(field.tag).substr(0, 2));
        out->push_back(' ');
      } else {
        out->append("   ");
      }
      AppendValue(line, out);
      out->push_back('\n');
      first = false;
    }
  }
  out->append("ER\n");
}

std::string LayOut(const Record& record) {
  std::string out;
  LayOut(record, &out);
  return out;
}

std::string Padding(std::uint64_t length, std::string_view line_end) {
  constexpr std::string_view kTag = "ZZ ";
  std::uint64_t short_by = (kBlock - length % kBlock) % kBlock;
  // The line needs room for tag, line end and at least one 'x'. With "\n", length 250 is 50 short
  // and gets 46 of them; 297 is only 3 short, so the line grows to 103 bytes and ends at 400. A
  // length of 300 still gets a full line of 100.
  if (short_by < kTag.size() + line_end.size() + 1) short_by += kBlock;
  std::string pad(kTag);
  pad.append(short_by - kTag.size() - line_end.size(), 'x');
  pad.append(line_end);
  return pad;
}

CorpusWriter::CorpusWriter(std::string dir, std::uint64_t part_bytes)
    : dir_(std::move(dir)), part_bytes_(part_bytes), buffer_(1 << 20) {}

CorpusWriter::~CorpusWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

std::string CorpusWriter::PartDir(std::size_t number) const {
  char name[32];
  std::snprintf(name, sizeof name, "part-%03zu", number);
  return name;
}

core::Status CorpusWriter::OpenPart() {
  ++parts_;
  const std::string dir = dir_ + "/" + PartDir(parts_);
  // An existing directory counts as a failure, so parts are never written over older ones.
  if (::mkdir(dir.c_str(), 0777) != 0) {
    return core::Status::Fail(
        errors::Output(dir, "cannot make the directory", errno));
  }
  path_ = dir + "/data.txt";
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) {
    return core::Status::Fail(errors::Output(path_, "cannot create", errno));
  }
  // Must come before the first write to the stream. The buffer is shared by successive parts,
  // which works because one is closed before the next opens.
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  written_ = 0;
  in_part_ = 0;
  last_ = '\n';
  return core::Status();
}

core::Status CorpusWriter::Write(std::string_view bytes) {
  if (bytes.empty()) return core::Status();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    return core::Status::Fail(errors::Output(path_, "cannot write", errno));
  }
  written_ += bytes.size();
  total_ += bytes.size();
  last_ = bytes.back();
  return core::Status();
}

core::Status CorpusWriter::ClosePart(bool last) {
  if (!last) {
    // The padding must start on its own line, and its length is worked out after this byte is
    // counted.
    if (last_ != '\n' && last_ != '\r') RETURN_IF_ERROR(Write(line_end_));
    RETURN_IF_ERROR(Write(Padding(written_, line_end_)));
  }
  std::FILE* file = file_;
  // Cleared before the close, as the stream is gone even when fclose fails and the destructor must
  // not close it again. Buffered bytes may reach the disk only now, so a full disk can first show
  // here.
  file_ = nullptr;
  if (std::fclose(file) != 0) {
    return core::Status::Fail(errors::Output(path_, "cannot write", errno));
  }
  return core::Status();
}

core::Status CorpusWriter::Add(std::string_view lead, std::string_view record) {
  if (file_ == nullptr && parts_ == 0) RETURN_IF_ERROR(OpenPart());
  // A record that ended the file without a line end, followed by more.
  const bool joined = last_ != '\n' && last_ != '\r';
  if (joined && (lead.empty() || (lead[0] != '\n' && lead[0] != '\r'))) {
    RETURN_IF_ERROR(Write(line_end_));
  }
  RETURN_IF_ERROR(Write(lead));
  // The lead is already counted. With a limit of 1000 and 700 written, a record of 300 stays and
  // one of 301 opens a new part.
  if (in_part_ > 0 && written_ + record.size() > part_bytes_) {
    RETURN_IF_ERROR(ClosePart(false));
    RETURN_IF_ERROR(OpenPart());
  }
  RETURN_IF_ERROR(Write(record));
  line_end_ = LineEndOf(record);
  ++in_part_;
  return core::Status();
}

core::Status CorpusWriter::Finish(std::string_view tail) {
  // Without any record a part is still opened, so the output exists and holds just the tail.
  if (file_ == nullptr && parts_ == 0) RETURN_IF_ERROR(OpenPart());
  RETURN_IF_ERROR(Write(tail));
  RETURN_IF_ERROR(ClosePart(true));
  outputs_.clear();
  if (parts_ == 1) {
    // One part: data.txt itself.
    const std::string from = dir_ + "/" + PartDir(1) + "/data.txt";
    const std::string to = dir_ + "/data.txt";
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      return core::Status::Fail(errors::Output(to, "cannot write", errno));
    }
    ::rmdir((dir_ + "/" + PartDir(1)).c_str());
    outputs_.push_back("data.txt");
    return core::Status();
  }
  for (std::size_t i = 1; i <= parts_; ++i) outputs_.push_back(PartDir(i));
  return core::Status();
}

}  // namespace convert
