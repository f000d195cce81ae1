#include "wos/record_walker.h"

#include "text/text.h"

namespace wos {
namespace {

constexpr std::string_view kRecordStart = "PT ";
// The first record starts at the first tag containing this.
constexpr std::string_view kFirstRecordMark = "PT";

}  // namespace

RecordWalker::RecordWalker(stage::Context& ctx, Core core)
    : db_(ctx.db),
      data_copy_(ctx.data_copy),
      progress_(ctx.progress),
      follow_core_(core == Core::kFollow) {}

Status RecordWalker::Open() {
  db_.Select(kDataArea);
  RETURN_IF_ERROR(db_.Use("data"));
  RETURN_IF_ERROR(db_.FieldOf("fieldn", &tag_));
  RETURN_IF_ERROR(db_.FieldOf("data", &text_));
  Moved();
  // The copy serves only when it matches the table row for row and field
  // for field.
  if (data_copy_.file != nullptr && data_copy_.rows == line_count_ &&
      tag_.width == static_cast<int>(kCopyTagWidth) && text_.width >= 0 &&
      text_.width <= static_cast<int>(kCopyMaxText)) {
    copy_ =
        std::make_unique<DataCopyReader>(*data_copy_.file, data_copy_.size,
                                         static_cast<std::size_t>(text_.width));
  }
  if (!follow_core_) return Status();
  db_.Select(kCoreArea);
  RETURN_IF_ERROR(db_.Use("core"));
  return db_.FieldOf("nr", &core_nr_);
}

Status RecordWalker::Start() {
  db_.Select(kDataArea);
  record_number_ = 1;
  if (follow_core_) key_.assign(db_.Text(core_nr_));
  if (copy_ != nullptr) {
    // The first line whose tag holds the mark, read from the copy.
    std::int64_t line = 1;
    while (line <= line_count_) {
      RETURN_IF_ERROR(MoveTo(line));
      if (copy_ == nullptr) break;  // the table has taken over
      if (text::Contains(kFirstRecordMark, Tag())) break;
      ++line;
    }
    if (copy_ != nullptr) {
      // The walk starts on the line after it; its record's lines follow.
      return MoveTo(line + 1);
    }
  }
  RETURN_IF_ERROR(db_.Locate(
      [this] { return text::Contains(kFirstRecordMark, db_.Text(tag_)); }));
  RETURN_IF_ERROR(db_.Skip());
  Moved();
  return Status();
}

bool RecordWalker::AtRecordStart() const {
  return text::PrefixEqual(Tag(), kRecordStart);
}

Status RecordWalker::Next() {
  if (AtRecordStart()) {
    ++record_number_;
    if (follow_core_) {
      db_.Select(kCoreArea);
      RETURN_IF_ERROR(db_.Skip());
      key_.assign(db_.Text(core_nr_));
    }
  }
  db_.Select(kDataArea);
  if (copy_ != nullptr) return MoveTo(line_ + 1);
  RETURN_IF_ERROR(db_.Skip());
  Moved();
  return Status();
}

Status RecordWalker::ReturnTo(std::int64_t line) {
  db_.Select(kDataArea);
  if (copy_ != nullptr) return MoveTo(line);
  RETURN_IF_ERROR(db_.GoTo(line));
  Moved();
  return Status();
}

Status RecordWalker::MoveTo(std::int64_t line) {
  // Whether this move goes on to the next line from one read from the
  // copy: the line just left becomes the one before.
  const bool onward = line == line_ + 1 && !at_end_ && offset_known_;
  if (line > line_count_) {
    previous_known_ = onward;
    if (onward) previous_offset_ = offset_;
    offset_known_ = false;
    copy_->Blank();
    line_ = line_count_ + 1;
    at_end_ = true;
    progress_.Advance("data", line_ - 1, line_count_);
    return Status();
  }
  // The next line starts where this one ends; the start of this line and
  // of the one before are kept, for a step that looks one line ahead and
  // goes back. Nothing more is kept, so that a record of any length (a
  // long line cut into millions of pieces) costs no memory per line; a
  // return further back, which no step makes, hands over to the table.
  std::uint64_t offset = 0;
  bool readable = true;
  if (onward) {
    offset = copy_->end();
  } else if (line == 1) {
    offset = 0;
  } else if (line == line_ && !at_end_ && offset_known_) {
    offset = offset_;
  } else if (line == line_ - 1 && previous_known_) {
    offset = previous_offset_;
  } else {
    readable = false;
  }
  if (!readable || !copy_->ReadAt(offset)) {
    // The table takes over at the same line.
    copy_.reset();
    RETURN_IF_ERROR(db_.GoTo(line));
    Moved();
    return Status();
  }
  previous_known_ = onward;
  if (onward) previous_offset_ = offset_;
  offset_ = offset;
  offset_known_ = true;
  line_ = line;
  at_end_ = false;
  progress_.Advance("data", line_ - 1, line_count_);
  return Status();
}

void RecordWalker::Moved() {
  at_end_ = db_.Eof();
  line_ = db_.RecNo();
  line_count_ = db_.RecCount();
  progress_.Advance("data", line_ - 1, line_count_);
}

}  // namespace wos
