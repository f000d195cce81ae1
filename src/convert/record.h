// One bibliographic record on its way from an input file to data.txt, and
// the sink that readers hand records to.
//
// A Web of Science plain-text record keeps its bytes (`raw`) and is written
// unchanged; a record from any other source is a list of tagged fields,
// which the writer lays out as the tagged export does:
//
//   PT J
//   AU Smith, J
//      Jones, K          <- each further line of a field: three blanks
//   C1 [Smith, J; Jones, K] Univ Florida, Gainesville, FL USA.
//   ...
//   ER
#ifndef AFFILNET_CONVERT_RECORD_H_
#define AFFILNET_CONVERT_RECORD_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/status.h"

namespace convert {

enum class Source { kWos, kScopus, kOpenAlex };

// An institution that a record names, with the identifiers its source
// gives (empty where it gives none); written to institutions.tsv.
struct Institution {
  std::string name;  // as written in the record's C1 lines
  std::string openalex_id;
  std::string ror;
  std::string country_code;  // ISO 3166-1 alpha-2
  std::string type;
  std::vector<std::string> parent_ids;  // OpenAlex ids of its lineage
};

struct Field {
  std::string tag;                 // two characters: "AU", "C1", ...
  std::vector<std::string> lines;  // one value a line, no line ends
};

struct Record {
  Source source = Source::kWos;
  std::uint64_t ordinal = 0;  // 1 for the file's first record
  // Web of Science plain text: the record from "PT " through the line end
  // after "ER", as read. Empty for the other sources.
  std::string raw;
  // Web of Science plain text: the bytes between the previous record (or
  // the start of the file) and `raw`: the file's header before its first
  // record, blank lines, the EF, FN and VR lines where exports were joined.
  // `tail`, on the file's last record only, holds the bytes after it ("EF").
  // They let the writer give back a whole export byte for byte.
  std::string lead;
  std::string tail;
  // The other sources: the fields in the order they are written, without
  // ER. Tags with no value are left out.
  std::vector<Field> fields;
  // Further ids of the same work beside the one in UT, with their prefix
  // ("OPENALEX:W123" for a merged OpenAlex work).
  std::vector<std::string> extra_ids;
  std::vector<Institution> institutions;
};

// Takes each record as it is read; a failed status stops the reader.
using RecordSink = std::function<core::Status(Record&&)>;

// What a reader knows besides the bytes: the file's name for messages, the
// naming rule, and where to say things the log should carry.
struct ReadContext {
  std::string path;
  bool names_as_written = false;  // --names-as-written
  // A remark for the log and standard error ("no affiliation columns: the
  // file gives no network").
  std::function<void(const std::string&)> note;
};

}  // namespace convert

#endif  // AFFILNET_CONVERT_RECORD_H_
