/*
 * Checks three functions that prepare arbitrary bytes for a web page. DisplayText returns text
 * with the invalid parts replaced, while AppendHtml and AppendJsonString escape their input and
 * write it to a string the caller passes in. The expected values are whole outputs, so a missing
 * or extra byte also fails.
 */
#include "report/base/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace report {
namespace {

// U+FFFD, the replacement character, encoded in UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(DisplayText, KeepsValidTextAndReplacesWhatIsNot) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;
  };
  // A well-begun sequence that breaks off gives one mark, so E2 82 before z becomes one; ED A0 80,
  // a surrogate, gives one per byte. The controls row passes its length, 7, because the literal
  // holds a NUL.
  const Case kCases[] = {
      {"ascii", "UnivParis", "UnivParis"},
      {"two-byte", "Universit\xC3\xA9", "Universit\xC3\xA9"},
      {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"cp1252 letter", "Universit\xE9Paris", "Universit" + kFffd + "Paris"},
      {"cut at the end", "Caf\xC3", "Caf" + kFffd},
      {"cut three-byte: one mark", "a\xE2\x82z", "a" + kFffd + "z"},
      {"overlong slash", "\xC0\xAF", kFffd + kFffd},
      {"overlong three-byte", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
      {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"stray continuation", "\x80x", kFffd + "x"},
      {"controls", std::string("a\0b\x01\x7F\tc", 7),
       "a" + kFffd + "b" + kFffd + kFffd + "\tc"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DisplayText(c.bytes), c.shown);
  }
}

TEST(AppendHtml, EscapesEveryCharacterThatEndsTextOrAnAttribute) {
  std::string out;
  AppendHtml("<script>alert(1)</script> & \"O'Brien\"", &out);
  EXPECT_EQ(out,
            "&lt;script&gt;alert(1)&lt;/script&gt; &amp; "
            "&quot;O&#39;Brien&quot;");
}

TEST(AppendJsonString, CannotEndTheScriptElementThatHoldsIt) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case kCases[] = {
      {"</script><!--", "\"\\u003c/script\\u003e\\u003c!--\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"&amp;", "\"\\u0026amp;\""},
      {"tab\there\n", "\"tab\\u0009here\\u000a\""},
      {"line\xE2\x80\xA8para\xE2\x80\xA9", "\"line\\u2028para\\u2029\""},
      {"Universit\xC3\xA9", "\"Universit\xC3\xA9\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string out;
    AppendJsonString(c.text, &out);
    EXPECT_EQ(out, c.json);
  }
}

}  // namespace
}  // namespace report
