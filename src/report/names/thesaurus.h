// A thesaurus: the user's merges of institution names, one a line, in the
// two-column text format that desktop mapping tools read (and that the
// report writes its suggestions in, variants.txt):
//
//   label<TAB>replace by          a header line (optional, either case)
//   UnivPenn<TAB>UnivPennsylvania one merge: the first name becomes the
//   Univ Penn<TAB>UnivPennsylvania  second
//   # a comment                   a line whose first non-blank byte is #
//                                 a blank line (blanks and tabs only)
//
// UTF-8 text, a byte-order mark allowed at the start; lines end in LF,
// CR LF or CR alone (a spreadsheet of an older Mac), the last one may have
// no line end; at most kMaxThesaurusLine bytes a line. Blanks around a
// name are not part of it. Trailing empty columns are allowed
// ("a<TAB>b<TAB>").
//
// Refused, with the line where the fault is: a file that is empty or has
// no merge line; a NUL or other control byte (binary data); a line without
// a TAB, with a third column, or with an empty name; a name of nothing but
// Unicode blanks and format characters (U+00A0, U+3000, U+200B, U+202E:
// it would look empty); a line longer than the limit; bytes that are not
// UTF-8; a byte-order mark after the start. Refused as a whole: UTF-16
// text (said so, with a request for UTF-8), and a file larger than
// kMaxThesaurusBytes.
#ifndef AFFILNET_REPORT_NAMES_THESAURUS_H_
#define AFFILNET_REPORT_NAMES_THESAURUS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"

namespace report {

inline constexpr std::size_t kMaxThesaurusLine = 1024;
inline constexpr std::size_t kMaxThesaurusBytes = 64u << 20;
inline constexpr std::string_view kThesaurusHeader = "label\treplace by";

struct ThesaurusLine {
  std::size_t line = 0;  // from 1, as an editor counts them
  std::string label;
  std::string replacement;
};

// Parses the bytes of the thesaurus file `path` (named in errors).
core::Status ParseThesaurus(std::string_view bytes, const std::string& path,
                            std::vector<ThesaurusLine>* out);

// Reads and parses the file `path`.
core::Status ReadThesaurus(const std::string& path,
                           std::vector<ThesaurusLine>* out);

}  // namespace report

#endif  // AFFILNET_REPORT_NAMES_THESAURUS_H_
