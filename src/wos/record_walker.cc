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
      progress_(ctx.progress),
      follow_core_(core == Core::kFollow) {}

Status RecordWalker::Open() {
  db_.Select(kDataArea);
  RETURN_IF_ERROR(db_.Use("data"));
  RETURN_IF_ERROR(db_.FieldOf("fieldn", &tag_));
  RETURN_IF_ERROR(db_.FieldOf("data", &text_));
  Moved();
  if (!follow_core_) return Status();
  db_.Select(kCoreArea);
  RETURN_IF_ERROR(db_.Use("core"));
  return db_.FieldOf("nr", &core_nr_);
}

Status RecordWalker::Start() {
  db_.Select(kDataArea);
  RETURN_IF_ERROR(db_.Locate(
      [this] { return text::Contains(kFirstRecordMark, db_.Text(tag_)); }));
  record_number_ = 1;
  if (follow_core_) key_.assign(db_.Text(core_nr_));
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
  RETURN_IF_ERROR(db_.Skip());
  Moved();
  return Status();
}

Status RecordWalker::ReturnTo(std::int64_t line) {
  db_.Select(kDataArea);
  RETURN_IF_ERROR(db_.GoTo(line));
  Moved();
  return Status();
}

void RecordWalker::Moved() {
  at_end_ = db_.Eof();
  line_ = db_.RecNo();
  line_count_ = db_.RecCount();
  progress_.Advance("data", line_ - 1, line_count_);
}

}  // namespace wos
