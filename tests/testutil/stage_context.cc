/*
 * Sets up the parts a step needs over an in-memory file system, so that tests can lay out input,
 * run steps and look at the result. Tables are written and read in a spare work area above those
 * of the steps, and the area that was current is selected again afterwards. Input and output
 * therefore go through the same work areas object the steps use, without disturbing their
 * positions. Plain files bypass the work areas and go straight to the file system.
 */
#include "testutil/stage_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <span>

#include "network/work_areas.h"
#include "stage/steps.h"
#include "testutil/fs_bytes.h"
#include "text/number.h"
#include "text/text.h"
#include "wos/pipeline.h"
#include "wos/steps.h"
#include "wos/work_areas.h"

namespace testutil {
namespace {

// Above every area the steps use.
constexpr int kSpareArea = 20;
// The highest area an import or network step uses.
constexpr int kLastStepArea = wos::kLastImportArea;
// AllClosed looks no further than kLastStepArea, so a network step using a higher area could leave
// a table open unnoticed.
static_assert(network::kEdgeArea <= kLastStepArea);

}  // namespace

// Members are initialised in the order the header declares them, and later ones are built from
// earlier ones: `fs_` wraps `*memory_`, and `ctx_` takes nearly all the others. Keep that order
// when adding a member.
StageContext::StageContext()
    : memory_(core::NewMemoryFileSystem()),
      fs_(*memory_),
      db_(fs_, report_),
      out_(fs_, report_, &screen_),
      files_(fs_, report_),
      ctx_{fs_, report_, db_, out_, files_} {}

// The body runs before any member is destroyed, so the file system and the report are still there
// for the closing. EXPECT is used because ASSERT returns from the function, which a destructor
// does not allow.
StageContext::~StageContext() {
  EXPECT_TRUE(db_.CloseAll().ok());
  EXPECT_TRUE(out_.CloseAll().ok());
}

void StageContext::MakeTable(const std::string& table,
                             const std::vector<tablestore::FieldSpec>& fields,
                             const std::vector<Row>& rows) {
  const int area = db_.current_area();
  db_.Select(kSpareArea);
  ASSERT_TRUE(db_.Create(table, fields).ok()) << table;
  std::vector<tablestore::Field> handles(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    ASSERT_TRUE(db_.FieldOf(fields[i].name, &handles[i]).ok());
  }
  for (const Row& row : rows) {
    ASSERT_TRUE(db_.Append().ok());
    // A row may be shorter than the field list; the fields left over stay as Append made them.
    // Values beyond the last field are ignored.
    for (std::size_t i = 0; i < row.size() && i < fields.size(); ++i) {
      // Numeric fields take the overload for numbers, so "12" is passed as 12.0 and an empty
      // string as 0. Other types, memo included, get the text as it stands.
      core::Status status =
          handles[i].type == 'N'
              ? db_.Replace(handles[i], std::strtod(row[i].c_str(), nullptr))
              : db_.Replace(handles[i], row[i]);
      ASSERT_TRUE(status.ok()) << table << "." << fields[i].name;
    }
  }
  ASSERT_TRUE(db_.Close().ok());
  db_.Select(area);
}

std::vector<Row> StageContext::ReadTable(const std::string& table,
                                         const std::vector<std::string>& fields,
                                         Values values) {
  std::vector<Row> rows;
  const int area = db_.current_area();
  db_.Select(kSpareArea);
  EXPECT_TRUE(db_.Use(table).ok()) << table;
  std::vector<std::string> names = fields;
  if (names.empty()) {
    for (const tablestore::FieldSpec& field : db_.Structure()) {
      names.push_back(field.name);
    }
  }
  std::vector<tablestore::Field> handles(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(db_.FieldOf(names[i], &handles[i]).ok()) << names[i];
  }
  // An area without a table reports Eof, so after a failed Use the loop does not run and no rows
  // come back.
  while (!db_.Eof()) {
    Row& row = rows.emplace_back();
    for (const tablestore::Field& field : handles) {
      // Memo fields come first because they are read through Memo in both modes, untouched by
      // `values`.
      if (field.type == 'M') {
        std::string memo;
        EXPECT_TRUE(db_.Memo(field, &memo).ok());
        row.push_back(memo);
      } else if (values == Values::kStored) {
        row.emplace_back(db_.Text(field));
      } else if (field.type == 'N') {
        // Str fills the number to its width with leading blanks, which Ltrim takes off: 7 in a
        // field of width 4 is "   7" and becomes "7".
        row.emplace_back(text::Ltrim(text::Str(db_.Num(field))));
      } else {
        row.emplace_back(text::Trim(db_.Text(field)));
      }
    }
    EXPECT_TRUE(db_.Skip().ok());
  }
  EXPECT_TRUE(db_.Close().ok());
  db_.Select(area);
  return rows;
}

std::vector<tablestore::FieldSpec> StageContext::StructureOf(
    const std::string& table) {
  const int area = db_.current_area();
  db_.Select(kSpareArea);
  EXPECT_TRUE(db_.Use(table).ok()) << table;
  std::vector<tablestore::FieldSpec> fields = db_.Structure();
  EXPECT_TRUE(db_.Close().ok());
  db_.Select(area);
  return fields;
}

std::string StageContext::ReadFile(const std::string& name) {
  return ReadAll(fs_, name);
}

void StageContext::WriteFile(const std::string& name,
                             const std::string& bytes) {
  WriteAll(fs_, name, bytes);
}

void StageContext::WriteData2(const std::vector<std::string>& lines,
                              bool final_line_end) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bytes += lines[i];
    // Lines "a" and "b" give "a\r\nb\r\n", or "a\r\nb" when `final_line_end` is false.
    if (i + 1 < lines.size() || final_line_end) bytes += "\r\n";
  }
  WriteFile("data2.txt", bytes);
}

bool StageContext::AllClosed() {
  const int area = db_.current_area();
  bool closed = true;
  for (int a = 1; a <= kLastStepArea; ++a) {
    // InUse answers for the current area only, so each one is selected in turn.
    db_.Select(a);
    closed = closed && !db_.InUse();
  }
  db_.Select(area);
  return closed;
}

core::Status StageContext::RunImportThrough(
    core::Status (*last)(stage::Context&)) {
  const std::span<const stage::Step> steps = wos::ImportSteps();
  auto at = [&](core::Status (*run)(stage::Context&)) {
    return std::find_if(steps.begin(), steps.end(),
                        [&](const stage::Step& s) { return s.run == run; });
  };
  const auto first = at(&wos::CreateEmptyTables);
  const auto end = at(last);
  // `last` has to be a listed step at or after CreateEmptyTables; find_if gives steps.end() for
  // one that is not listed.
  EXPECT_TRUE(first <= end && end != steps.end());
  // The range is half open, so `end + 1` makes `last` itself run.
  return stage::RunSteps(ctx_, "Import", {first, end + 1});
}

// Longer text is cut as well: "abcdef" at width 4 gives "abcd", and "abc" at width 5 gives "abc"
// and two blanks.
std::string Padded(const std::string& text, std::size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

std::string Trimmed(std::string_view s) { return std::string(text::Trim(s)); }

}  // namespace testutil
