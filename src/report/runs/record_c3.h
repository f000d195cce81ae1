// The organisations Web of Science assigned to a record (its C3 line,
// Organization-Enhanced names), read from the run's tagged-line table
// `data`: one row per line of the export, `fieldn` the three-byte tag and
// `data` the rest of the line.
//
//   fieldn  data
//   "PT "   J                                       record k: the k-th PT row,
//   ...                                             whose core key is nK
//   "C3 "   University of Otago; Max Planck Society; University of
//   "   "   Bielefeld; Stanford Univ|||             the export wraps at a blank
//   "   "   ersity                                  a cut line goes on
//   "RP "   Nakagawa, S (corresponding author), ...
//
// The first record starts at the first row whose tag holds "PT" (a stray
// byte-order mark before it shifts nothing). Organisations are separated by
// ";". A row that ends in the split marker "|||" goes on in the next
// continuation row without a break; any other continuation row of the C3
// line goes on after a blank (the export wrapped the line there). Names are
// kept as written, blanks trimmed; one record names each organisation once.
#ifndef AFFILNET_REPORT_RUNS_RECORD_C3_H_
#define AFFILNET_REPORT_RUNS_RECORD_C3_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace report {

// Feed the rows of `data` in order; each record's organisations come out
// when the record ends (the next PT row, or Finish).
class C3Lines {
 public:
  // `tag` is the whole fieldn (3 bytes), `text` the data field.
  // Returns true when a record ended before this row: then record() is its
  // number (from 1) and organisations() what its C3 line named.
  bool Row(std::string_view tag, std::string_view text);
  // Ends the last record; true when there was one.
  bool Finish();

  std::int64_t record() const { return done_record_; }
  const std::vector<std::string>& organisations() const { return done_; }

 private:
  void Flush();

  std::int64_t record_ = 0;  // the record the rows belong to (0: header)
  bool in_c3_ = false;
  std::string joined_;  // the C3 text so far, pieces rejoined
  std::int64_t done_record_ = 0;
  std::vector<std::string> done_;
};

}  // namespace report

#endif  // AFFILNET_REPORT_RUNS_RECORD_C3_H_
