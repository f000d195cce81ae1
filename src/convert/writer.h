// data.txt as the converter writes it: records in the tagged layout that
// affilnet reads, one after another, either in one file or, past a size,
// in parts that one run each can take:
//
//   <lead of the first record: the export's own header, or nothing>
//   PT J                        <- a record: its raw bytes (Web of Science
//   AU Smith, J                    plain text) or its fields laid out
//      Jones, K                 <- further lines of a field: three blanks
//   ...
//   ER
//   <blank line>                <- the lead of the next record
//   PT J
//   ...
//   ER
//   <tail: what followed the last record in its export ("EF")>
//
// Parts: part-001/data.txt, part-002/data.txt, ..., each cut before a
// record; every part but the last ends with one line of the unused tag
// "ZZ" that makes it a multiple of 100 bytes long, since affilnet reads its
// input in blocks of 100 bytes: so the runs on the parts, combined, equal
// one run on the whole.
#ifndef AFFILNET_CONVERT_WRITER_H_
#define AFFILNET_CONVERT_WRITER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "convert/record.h"
#include "core/status.h"

namespace convert {

// A record of another source in the tagged layout, line ends LF, from its
// first field through "ER" and its line end. Line ends and other control
// bytes inside a value become blanks.
std::string LayOut(const Record& record);
// The same into `out` (cleared first), whose room is reused record after
// record.
void LayOut(const Record& record, std::string* out);

// The "ZZ" line that makes `length` bytes a multiple of 100.
std::string Padding(std::uint64_t length, std::string_view line_end);

class CorpusWriter {
 public:
  // Writes below `dir`; a part holds at most `part_bytes` (a part that
  // would be empty takes one record whatever its size).
  CorpusWriter(std::string dir, std::uint64_t part_bytes);
  ~CorpusWriter();
  CorpusWriter(const CorpusWriter&) = delete;
  CorpusWriter& operator=(const CorpusWriter&) = delete;

  // `lead` goes before the record, or, where a part ends before it, to the
  // end of that part.
  core::Status Add(std::string_view lead, std::string_view record);
  // Ends the last part with `tail`. Afterwards the files are `dir`/data.txt
  // alone or `dir`/part-NNN/data.txt.
  core::Status Finish(std::string_view tail);
  // "data.txt" or "part-001", "part-002", ...; valid after Finish.
  const std::vector<std::string>& outputs() const { return outputs_; }
  std::uint64_t bytes() const { return total_; }

 private:
  core::Status OpenPart();
  core::Status ClosePart(bool last);
  core::Status Write(std::string_view bytes);
  std::string PartDir(std::size_t number) const;

  std::string dir_;
  std::uint64_t part_bytes_;
  std::FILE* file_ = nullptr;
  std::string path_;
  std::vector<char> buffer_;
  std::uint64_t written_ = 0;  // bytes of the current part
  std::uint64_t total_ = 0;
  std::size_t parts_ = 0;
  std::size_t in_part_ = 0;  // records of the current part
  char last_ = '\n';         // last byte written ('\n' before any)
  std::string line_end_ = "\n";
  std::vector<std::string> outputs_;
};

}  // namespace convert

#endif  // AFFILNET_CONVERT_WRITER_H_
