// The thesaurus reader on arbitrary bytes, then the merge it describes on a
// small address model. Any input must end in a clean error naming the file
// (and the line, when one is at fault) or in lines that are names as the
// format promises: non-empty, without TAB or control bytes, valid UTF-8,
// within the line limit. A merge must leave every address a name, and a
// failed merge must leave the model as it was.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "report/base/html_text.h"
#include "report/base/name_forms.h"
#include "report/names/name_merge.h"
#include "report/names/thesaurus.h"
#include "report/runs/corpus.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 16;
constexpr const char* kPath = "t.txt";

bool IsName(std::string_view name) {
  if (name.empty() || name.size() > report::kMaxThesaurusLine) return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return report::FirstInvalidUtf8(name) == std::string_view::npos;
}

// Institutions A, B, C, UnivPenn ("Univ Penn") and Univpenn ("UNIVPENN"),
// a record each, A and B together in one more.
report::Corpus SmallCorpus() {
  report::Corpus c;
  const char* const kRecords[][2] = {{"A", "A"},
                                     {"B", "B"},
                                     {"C", "C"},
                                     {"UnivPenn", "Univ Penn"},
                                     {"Univpenn", "UNIVPENN"}};
  for (const auto& [name, raw] : kRecords) {
    c.address_institution.push_back(c.institutions.Intern(name));
    c.address_country.push_back(c.countries.Intern("USA"));
    c.address_raw.push_back(c.raw_forms.Intern(report::FoldCaseAndBlanks(raw)));
    c.record_ends.push_back(c.address_count());
  }
  for (const char* name : {"A", "B"}) {
    c.address_institution.push_back(c.institutions.Intern(name));
    c.address_country.push_back(0);
    c.address_raw.push_back(c.raw_forms.Intern(name));
  }
  c.record_ends.push_back(c.address_count());
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<report::ThesaurusLine> lines;
  core::Status parsed = report::ParseThesaurus(bytes, kPath, &lines);
  if (!parsed.ok()) {
    if (!parsed.error().file_name.starts_with(kPath)) std::abort();
    return 0;
  }
  if (lines.empty()) std::abort();
  std::size_t last = 0;
  for (const report::ThesaurusLine& line : lines) {
    if (line.line <= last || !IsName(line.label) || !IsName(line.replacement) ||
        line.label.find('\t') != std::string::npos ||
        line.replacement.find('\t') != std::string::npos) {
      std::abort();
    }
    last = line.line;
  }
  report::Corpus corpus = SmallCorpus();
  const std::vector<std::uint32_t> before = corpus.address_institution;
  std::vector<std::string> warnings;
  core::Status merged = report::MergeNames(lines, kPath, &corpus, &warnings);
  if (!merged.ok()) {
    if (corpus.address_institution != before) std::abort();
    return 0;
  }
  for (std::uint32_t id : corpus.address_institution) {
    if (id >= corpus.institutions.size()) std::abort();
  }
  return 0;
}
