// Untrusted text on its way into the page. Names come from the tables as
// bytes in no known encoding; DisplayText makes them valid UTF-8 once, and
// the two escapers write them safely into HTML (text or a quoted attribute
// value) and into a JSON string that sits inside a <script> element.
#ifndef AFFILNET_REPORT_BASE_HTML_TEXT_H_
#define AFFILNET_REPORT_BASE_HTML_TEXT_H_

#include <string>
#include <string_view>

namespace report {

// `bytes` as valid UTF-8: every maximal sequence that is not part of a
// well-formed UTF-8 character (a stray byte, a cut-off sequence, an
// overlong form, a surrogate, a code point above U+10FFFF) becomes one
// U+FFFD, as browsers decode it; so does every control character except
// tab, which has no business in a name.
std::string DisplayText(std::string_view bytes);

// The offset of the first byte of `bytes` that is not part of a
// well-formed UTF-8 character, or npos when there is none.
std::size_t FirstInvalidUtf8(std::string_view bytes);

// Appends `text` (valid UTF-8) with & < > " ' written as character
// references: safe in element content and in quoted attribute values.
void AppendHtml(std::string_view text, std::string* out);

// Appends `text` (valid UTF-8) as a JSON string with its quotes. Besides
// the escapes JSON needs, < > & are written \u003c \u003e \u0026 so that
// no "</script" or "<!--" can end or bend the script element that holds
// the data, and U+2028 and U+2029 as \u2028 and \u2029.
void AppendJsonString(std::string_view text, std::string* out);

}  // namespace report

#endif  // AFFILNET_REPORT_BASE_HTML_TEXT_H_
