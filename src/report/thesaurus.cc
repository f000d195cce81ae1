/*
 * Loads a list of name merges from a text file and checks it line by line. ReadThesaurus reads the
 * bytes up to a size limit and hands them to ParseThesaurus, which cuts them into lines, has
 * NotText turn away what is not text, and splits the rest at the TAB into pairs. The first fault
 * ends the parse with its line number; number 0 goes with faults of the file as a whole.
 */
#include "report/thesaurus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "report/html_text.h"
#include "report/report_errors.h"
#include "text/text.h"

namespace report {
namespace {

using core::Status;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

// The unsigned parameter matters: a signed byte above 0x7F would be sign-extended and print as
// more than two digits.
std::string Hex(unsigned char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", c);
  return buffer;
}

// Why `line` cannot be text, or "".
std::string NotText(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // NUL and CR lie in the control range too, so they are tested before it to get messages of
    // their own. Columns count bytes, from 1.
    const auto c = static_cast<unsigned char>(line[i]);
    const std::string column = " at column " + std::to_string(i + 1);
    if (c == 0)
      return "binary data (a NUL byte" + column + "), not a text file";
    if (c == '\r') return "a CR that does not end the line" + column;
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
  return "";
}

}  // namespace

Status ParseThesaurus(std::string_view bytes, const std::string& path,
                      std::vector<ThesaurusLine>* out) {
  // After a failure *out may still hold the merges from the lines before the fault.
  out->clear();
  if (bytes.empty()) {
    return Status::Fail(errors::Thesaurus(path, 0, "empty file"));
  }
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(3);
  bool header_possible = true;
  std::size_t number = 0;
  while (!bytes.empty()) {
    ++number;
    const std::size_t end = bytes.find('\n');
    // Without a line feed `end` is npos and substr takes all that is left, so an unended last line
    // is read like the others.
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // A CR belongs to the line end only right before a LF. One that closes the file without a LF
    // stays in the line, and NotText refuses it.
    if (end != std::string_view::npos && line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    auto fail = [&](std::string problem) {
      return Status::Fail(errors::Thesaurus(path, number, std::move(problem)));
    };
    if (line.size() > kMaxThesaurusLine) {
      return fail("line longer than " + std::to_string(kMaxThesaurusLine) +
                  " bytes");
    }
    const std::string not_text = NotText(line);
    if (!not_text.empty()) return fail(not_text);
    const std::string_view content = TrimBlanks(line);
    if (content.empty() || content.front() == '#') continue;
    // Searches `line` and not `content`, since trimming also takes off a leading or trailing TAB,
    // and with it the sign that a name is empty.
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      return fail("no TAB between the name and the name that replaces it");
    }
    std::string_view rest = line.substr(tab + 1);
    const std::size_t second = rest.find('\t');
    if (second != std::string_view::npos) {
      // TrimBlanks removes TABs as well, so a pair followed by several TABs passes, while a third
      // name does not.
      if (!TrimBlanks(rest.substr(second + 1)).empty()) {
        return fail("more than two columns");
      }
      rest = rest.substr(0, second);
    }
    ThesaurusLine entry;
    entry.line = number;
    entry.label = TrimBlanks(line.substr(0, tab));
    entry.replacement = TrimBlanks(rest);
    // Only the first line that is neither blank nor a comment can be the header; further down the
    // same words count as a merge.
    if (header_possible) {
      header_possible = false;
      if (text::Lower(entry.label) == "label" &&
          text::Lower(entry.replacement) == "replace by") {
        continue;
      }
    }
    if (entry.label.empty()) return fail("no name before the TAB");
    if (entry.replacement.empty()) return fail("no name after the TAB");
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
  // Errors from here on are kept in `status` rather than returned, so that close runs on each
  // path. errno is read before close can change it.
  Status status;
  // Opening a directory with O_RDONLY succeeds, so it has to be recognised here.
  if (::fstat(fd, &st) != 0) {
    status = Status::Fail(errors::Thesaurus(path, 0, "cannot read", errno));
  } else if (S_ISDIR(st.st_mode)) {
    status = Status::Fail(errors::Thesaurus(path, 0, "is a directory"));
  } else {
    char buffer[1 << 16];
    while (true) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        status = Status::Fail(errors::Thesaurus(path, 0, "cannot read", errno));
        break;
      }
      if (got == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
      // Counts the bytes read instead of relying on st_size, so the limit also holds for a pipe or
      // a file that is still growing. The text held exceeds the limit by one buffer at most.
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
