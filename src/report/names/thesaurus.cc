/*
 * Reads a thesaurus into pairs of label and replacement, stopping at the first problem.
 * ReadThesaurus loads the file up to a size limit and hands the bytes to ParseThesaurus, which
 * rules out an empty or UTF-16 file, then takes line by line. Each line passes NotText before its
 * columns are split, and that order matters: NextCodePoint decodes without checks and needs valid
 * UTF-8. Line number 0 in an error stands for the file as a whole.
 */
#include "report/names/thesaurus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "report/base/html_text.h"
#include "report/base/report_errors.h"
#include "text/text.h"

namespace report {
namespace {

using core::Status;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Names of at most this many code points are listed when invisible.
constexpr std::size_t kShownCodePoints = 4;

// UTF-16, as spreadsheets save "Unicode text": its byte-order mark, or
// two characters of the ASCII range, each a byte and a NUL.
bool LooksUtf16(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    return true;
  }
  if (bytes.size() < 4) return false;
  auto zero = [&](std::size_t i) { return bytes[i] == '\0'; };
  // The bytes 61 00 62 00 fit the first pattern and 00 61 00 62 the second. Four NULs fit neither
  // and are reported later as binary data.
  return (zero(1) && zero(3) && !zero(0) && !zero(2)) ||
         (zero(0) && zero(2) && !zero(1) && !zero(3));
}

// The code point that starts at bytes[*at] (valid UTF-8), moving past it.
char32_t NextCodePoint(std::string_view bytes, std::size_t* at) {
  const auto lead = static_cast<unsigned char>(bytes[*at]);
  const std::size_t length = lead < 0x80   ? 1
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                                           : 4;
  // The mask keeps the payload bits of the lead byte, 0x1F for two bytes. C2 A0 gives 2, then (2
  // << 6) | 0x20, which is U+00A0.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(bytes[*at + i]) & 0x3F);
  }
  *at += length;
  return c;
}

// Characters that show nothing: the blanks and separators of Unicode
// (Zs, Zl, Zp), its format characters (Cf) and the C1 controls.
bool Invisible(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  // Both ends of a range are included. The remaining control characters below 0x20 need no entry,
  // since NotText refuses them first.
  static constexpr Range kInvisible[] = {
      {0x0009, 0x0009},   {0x0020, 0x0020},   {0x0080, 0x00A0},
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
      {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
      {0x08E2, 0x08E2},   {0x1680, 0x1680},   {0x180E, 0x180E},
      {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},
      {0x2066, 0x206F},   {0x3000, 0x3000},   {0xFEFF, 0xFEFF},
      {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  for (const Range& r : kInvisible) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

// "" when `name` (valid UTF-8) shows a character, or else what it holds,
// as "U+00A0 U+3000".
std::string InvisibleName(std::string_view name) {
  // An empty name also gives "", so the caller has to test for emptiness itself.
  std::string shown;
  std::size_t count = 0;
  for (std::size_t at = 0; at < name.size();) {
    const char32_t c = NextCodePoint(name, &at);
    if (!Invisible(c)) return "";
    // The loop goes on past the limit, because a visible character further on still makes the name
    // acceptable. Six no-break spaces give "U+00A0" four times and then " ...".
    if (++count > kShownCodePoints) continue;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%sU+%04X", shown.empty() ? "" : " ",
                  static_cast<unsigned>(c));
    shown += buffer;
  }
  if (count > kShownCodePoints) shown += " ...";
  return shown;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string Hex(unsigned char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", c);
  return buffer;
}

// Why `line` cannot be text, or "".
std::string NotText(std::string_view line) {
  // Columns count bytes from 1, not characters. The whole line is searched for control bytes
  // before UTF-8 is checked, so a NUL is reported even when an invalid byte comes before it.
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    const std::string column = " at column " + std::to_string(i + 1);
    if (c == 0)
      return "binary data (a NUL byte" + column + "), not a text file";
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      return "binary data (control byte " + Hex(c) + column +
             "), not a text file";
    }
  }
  const std::size_t bad = FirstInvalidUtf8(line);
  if (bad != std::string_view::npos) {
    return "not UTF-8 (byte " + Hex(static_cast<unsigned char>(line[bad])) +
           " at column " + std::to_string(bad + 1) + ")";
  }
  // Only the start of the file may hold one; anywhere else it would become
  // an invisible part of a name.
  const std::size_t mark = line.find(kByteOrderMark);
  if (mark != std::string_view::npos) {
    return "a byte-order mark (U+FEFF) at column " + std::to_string(mark + 1) +
           ", inside the file (files joined together?)";
  }
  return "";
}

}  // namespace

// *out is cleared at the start but filled as lines are read, so after a failure it can hold the
// merges before the bad line. Use it only when the status is good.
Status ParseThesaurus(std::string_view bytes, const std::string& path,
                      std::vector<ThesaurusLine>* out) {
  out->clear();
  if (bytes.empty()) {
    return Status::Fail(errors::Thesaurus(path, 0, "empty file"));
  }
  if (LooksUtf16(bytes)) {
    return Status::Fail(errors::Thesaurus(
        path, 0,
        "UTF-16 text (as spreadsheets save \"Unicode text\"), not UTF-8; "
        "save it as UTF-8 text"));
  }
  // A file holding nothing but the mark is empty from here on and ends in the "holds no merge"
  // error.
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(3);
  bool header_possible = true;
  std::size_t number = 0;
  while (!bytes.empty()) {
    ++number;
    // A line ends in LF, CR LF or a CR alone.
    const std::size_t end = bytes.find_first_of("\r\n");
    std::string_view line = bytes.substr(0, end);
    std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    // CR LF counts as one line end, or every line of such a file would be numbered twice: in
    // "a\r\nb" `end` is 1 and `next` becomes 3.
    if (end != std::string_view::npos && bytes[end] == '\r' &&
        next < bytes.size() && bytes[next] == '\n') {
      ++next;
    }
    bytes.remove_prefix(next);
    auto fail = [&](std::string problem) {
      return Status::Fail(errors::Thesaurus(path, number, std::move(problem)));
    };
    if (line.size() > kMaxThesaurusLine) {
      return fail("line longer than " + std::to_string(kMaxThesaurusLine) +
                  " bytes");
    }
    // Comment lines are checked as well, since this comes before they are skipped.
    const std::string not_text = NotText(line);
    if (!not_text.empty()) return fail(not_text);
    const std::string_view content = TrimBlanks(line);
    // Blanks before the '#' do not matter, so a label cannot begin with that character.
    if (content.empty() || content.front() == '#') continue;
    // Searched in the untrimmed line: trimming would remove a leading TAB, and "\tB" could not be
    // reported as lacking its first name.
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      return fail("no TAB between the name and the name that replaces it");
    }
    std::string_view rest = line.substr(tab + 1);
    const std::size_t second = rest.find('\t');
    if (second != std::string_view::npos) {
      // Empty columns at the end are tolerated: "A\tB\t\t" is read as A and B.
      if (!TrimBlanks(rest.substr(second + 1)).empty()) {
        return fail("more than two columns");
      }
      rest = rest.substr(0, second);
    }
    ThesaurusLine entry;
    entry.line = number;
    entry.label = TrimBlanks(line.substr(0, tab));
    entry.replacement = TrimBlanks(rest);
    if (header_possible) {
      // Only the first line with two columns can be the header. The flag is cleared before the
      // comparison, so the same words further down are an ordinary merge.
      header_possible = false;
      if (text::Lower(entry.label) == "label" &&
          text::Lower(entry.replacement) == "replace by") {
        continue;
      }
    }
    if (entry.label.empty()) return fail("no name before the TAB");
    if (entry.replacement.empty()) return fail("no name after the TAB");
    for (const auto& [name, where] : {std::pair{&entry.label, "before"},
                                      std::pair{&entry.replacement, "after"}}) {
      const std::string invisible = InvisibleName(*name);
      if (!invisible.empty()) {
        return fail(std::string("the name ") + where +
                    " the TAB shows no character (only " + invisible + ")");
      }
    }
    out->push_back(std::move(entry));
  }
  if (out->empty()) {
    return Status::Fail(errors::Thesaurus(
        path, 0, "holds no merge (only a header, blank or comment lines)"));
  }
  return Status();
}

Status ReadThesaurus(const std::string& path, std::vector<ThesaurusLine>* out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return Status::Fail(errors::Thesaurus(path, 0, "cannot open", errno));
  }
  std::string bytes;
  struct stat st;
  // Errors are kept here instead of returned, so that each way out of the reading passes the close
  // below.
  Status status;
  if (::fstat(fd, &st) != 0) {
    status = Status::Fail(errors::Thesaurus(path, 0, "cannot read", errno));
  } else if (S_ISDIR(st.st_mode)) {
    // Opening a directory for reading succeeds, so it is told apart here with a clear message
    // before a read fails.
    status = Status::Fail(errors::Thesaurus(path, 0, "is a directory"));
  } else {
    char buffer[1 << 16];
    while (true) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      // A signal interrupted the read before it got any data; it is simply tried again.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        status = Status::Fail(errors::Thesaurus(path, 0, "cannot read", errno));
        break;
      }
      if (got == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
      // Checked after each block and not from st_size, which says nothing useful for a pipe. At
      // most one buffer beyond the limit is ever held.
      if (bytes.size() > kMaxThesaurusBytes) {
        status = Status::Fail(errors::Thesaurus(
            path, 0,
            "larger than " + std::to_string(kMaxThesaurusBytes >> 20) +
                " MiB, not a thesaurus"));
        break;
      }
    }
  }
  ::close(fd);
  RETURN_IF_ERROR(status);
  return ParseThesaurus(bytes, path, out);
}

}  // namespace report
