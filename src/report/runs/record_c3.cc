/*
 * Rebuilds the C3 text of each record from its tagged rows and splits it into distinct names. Row
 * gathers pieces in joined_ until the next record opens, and Flush then turns them into done_.
 * Finish does the same for the last record, which no later row ends. The results hold until the
 * next Flush, so a caller takes them as soon as Row or Finish returns true.
 */
#include "report/runs/record_c3.h"

#include <algorithm>

#include "text/text.h"

namespace report {
namespace {

constexpr std::string_view kRecordTag = "PT ";
constexpr std::string_view kC3Tag = "C3 ";
constexpr std::string_view kContinuationTag = "   ";
constexpr std::string_view kSplitMarker = "|||";

}  // namespace

bool C3Lines::Row(std::string_view tag, std::string_view text) {
  const bool opens = record_ == 0 ? tag.find("PT") != std::string_view::npos
                                  : tag == kRecordTag;
  if (opens) {
    const bool ended = record_ > 0;
    // Flush must come before the count goes up, since it copies record_ as the number of the ended
    // record.
    if (ended) Flush();
    ++record_;
    in_c3_ = false;
    joined_.clear();
    return ended;
  }
  if (record_ == 0) return false;
  text = text::Trim(text);
  if (tag == kC3Tag) {
    // A second C3 row in one record starts a new name instead of running on from the last.
    if (!joined_.empty()) joined_ += ';';
    in_c3_ = true;
  } else if (tag != kContinuationTag) {
    in_c3_ = false;
    return false;
  } else if (!in_c3_) {
    return false;
  } else if (joined_.size() >= kSplitMarker.size() &&
             joined_.ends_with(kSplitMarker)) {
    joined_.resize(joined_.size() - kSplitMarker.size());
  } else {
    joined_ += ' ';  // the export wraps a long line at a blank
    text = text::Ltrim(text);
  }
  joined_ += text;
  return false;
}

bool C3Lines::Finish() {
  if (record_ == 0) return false;
  Flush();
  record_ = 0;
  return true;
}

void C3Lines::Flush() {
  done_record_ = record_;
  done_.clear();
  std::string_view rest = joined_;
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view name =
        text::Ltrim(text::Trim(rest.substr(0, semicolon)));
    if (!name.empty() &&
        std::find(done_.begin(), done_.end(), name) == done_.end()) {
      done_.emplace_back(name);
    }
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  joined_.clear();
}

}  // namespace report
