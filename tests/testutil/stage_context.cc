#include "testutil/stage_context.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "text/number.h"
#include "text/text.h"

namespace testutil {

namespace {
constexpr int kSpareArea = 20;
}  // namespace

StageContext::StageContext()
    : fs_(core::NewMemoryFileSystem()),
      db_(std::make_unique<tablestore::Workspace>(*fs_, report_)),
      out_(std::make_unique<text::LineOutput>(*fs_, report_, &screen_)),
      files_(std::make_unique<core::ByteFiles>(*fs_, report_)),
      ctx_(std::make_unique<import::Context>(
          import::Context{*fs_, report_, *db_, *out_, *files_})) {}

StageContext::~StageContext() {
  EXPECT_TRUE(db_->CloseAll().ok());
  EXPECT_TRUE(out_->CloseAll().ok());
}

void StageContext::MakeTable(const std::string& table,
                             const std::vector<tablestore::FieldSpec>& fields,
                             const std::vector<Row>& rows) {
  const int area = db_->current_area();
  db_->Select(kSpareArea);
  ASSERT_TRUE(db_->Create(table, fields).ok()) << table;
  std::vector<tablestore::Field> handles(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    ASSERT_TRUE(db_->FieldOf(fields[i].name, &handles[i]).ok());
  }
  for (const Row& row : rows) {
    ASSERT_TRUE(db_->Append().ok());
    for (std::size_t i = 0; i < row.size() && i < fields.size(); ++i) {
      core::Status status =
          handles[i].type == 'N'
              ? db_->Replace(handles[i], std::strtod(row[i].c_str(), nullptr))
              : db_->Replace(handles[i], row[i]);
      ASSERT_TRUE(status.ok()) << table << "." << fields[i].name;
    }
  }
  ASSERT_TRUE(db_->Close().ok());
  db_->Select(area);
}

std::vector<Row> StageContext::ReadTable(const std::string& table) {
  std::vector<Row> rows;
  const int area = db_->current_area();
  db_->Select(kSpareArea);
  EXPECT_TRUE(db_->Use(table).ok()) << table;
  const std::vector<tablestore::FieldSpec> fields = db_->Structure();
  std::vector<tablestore::Field> handles(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_TRUE(db_->FieldOf(fields[i].name, &handles[i]).ok());
  }
  while (!db_->Eof()) {
    Row row;
    for (const tablestore::Field& field : handles) {
      if (field.type == 'N') {
        row.emplace_back(text::Ltrim(text::Str(db_->Num(field))));
      } else {
        row.emplace_back(text::Trim(db_->Text(field)));
      }
    }
    rows.push_back(std::move(row));
    EXPECT_TRUE(db_->Skip().ok());
  }
  EXPECT_TRUE(db_->Close().ok());
  db_->Select(area);
  return rows;
}

std::string StageContext::ReadFile(const std::string& name) {
  std::unique_ptr<core::File> file;
  if (fs_->Open(name, core::OpenMode::kReadShared, &file) != 0) return "";
  std::uint64_t size = 0;
  EXPECT_EQ(file->Size(&size), 0);
  std::string bytes(size, '\0');
  std::size_t read = 0;
  EXPECT_EQ(file->ReadAt(0,
                         std::span<std::uint8_t>(
                             reinterpret_cast<std::uint8_t*>(bytes.data()),
                             bytes.size()),
                         &read),
            0);
  bytes.resize(read);
  return bytes;
}

}  // namespace testutil
