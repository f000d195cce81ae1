// Web of Science plain text, cut into records without changing a byte.
//
// A record starts at a tagged line outside a record (normally "PT ", but
// a join of two exports may have left a record without one, as in a line
// "EF J"), and ends with its "ER" line, or where the next "PT " line or
// the end of the file comes first. The lines between records (the header,
// blank lines, "EF", "FN" and "VR" where exports were joined) travel with
// the record after them as its lead, and those after the last record as
// its tail, so that the writer can give a whole export back as it was.
#include <optional>
#include <utility>

#include "convert/line_reader.h"
#include "convert/readers.h"

namespace convert {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsBlank(std::string_view line) {
  for (char c : line) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// "ER", "EF", ... alone on the line or followed by blanks.
bool IsBareTag(std::string_view line, std::string_view tag) {
  if (!StartsWith(line, tag)) return false;
  return IsBlank(line.substr(tag.size()));
}

// A line that belongs between records rather than to one.
bool IsBetweenRecords(std::string_view line) {
  return IsBlank(line) || line[0] == ' ' || StartsWith(line, "FN ") ||
         StartsWith(line, "VR ") || StartsWith(line, "EF") ||
         IsBareTag(line, "FN") || IsBareTag(line, "VR");
}

}  // namespace

core::Status ReadWosPlain(Input& in, const ReadContext& context,
                          const RecordSink& sink) {
  (void)context;
  LineReader lines(in);
  std::optional<Record> done;  // held until the next one, for its tail
  Record current;
  bool in_record = false;
  std::string lead;
  std::uint64_t ordinal = 0;
  auto finish = [&]() -> core::Status {
    in_record = false;
    if (done) RETURN_IF_ERROR(sink(std::move(*done)));
    done = std::move(current);
    current = Record();
    return core::Status();
  };
  auto start = [&](std::string_view line) {
    in_record = true;
    current.source = Source::kWos;
    current.ordinal = ++ordinal;
    current.lead = std::move(lead);
    lead.clear();
    current.raw.assign(line);
  };
  for (;;) {
    std::string_view line;
    bool more = false;
    RETURN_IF_ERROR(lines.Next(&line, &more));
    if (!more) break;
    if (lines.line_number() == 1 && StartsWith(line, "\xEF\xBB\xBF")) {
      lead.append(line.substr(0, 3));
      line.remove_prefix(3);
      if (line.empty()) continue;
    }
    if (!in_record) {
      if (IsBetweenRecords(line)) {
        lead.append(line);
      } else {
        start(line);
        if (IsBareTag(line, "ER")) RETURN_IF_ERROR(finish());
      }
      continue;
    }
    if (StartsWith(line, "PT ")) {
      // The record before had no ER.
      RETURN_IF_ERROR(finish());
      start(line);
      continue;
    }
    current.raw.append(line);
    if (IsBareTag(line, "ER")) RETURN_IF_ERROR(finish());
  }
  if (in_record) RETURN_IF_ERROR(finish());
  if (done) {
    done->tail = std::move(lead);
    RETURN_IF_ERROR(sink(std::move(*done)));
  }
  return core::Status();
}

}  // namespace convert
