// Tables written by the store, read back by third-party readers: dbfread
// (values and memo texts) and GDAL's ogrinfo (field list and count).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/file_system.h"
#include "tablestore/workspace.h"
#include "testutil/scripted_report.h"
#include "testutil/temp_dir.h"

namespace tablestore {
namespace {

// Writes one small table in a temporary directory before each test, then runs an outside program
// on it and compares the printed text with the values put in. The set-up closes the workspace
// before a test body starts, so the readers work on finished files. Output runs a command through
// the shell and returns its standard output, or an empty string when the pipe cannot be opened. It
// drops the exit status, so a failing reader shows only as unexpected text; both tests therefore
// fold the error stream in with 2>&1.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    out.append(buffer, n);
  }
  ::pclose(pipe);
  return out;
}

class RealReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_ = core::NewPosixFileSystem(dir_.path());
    Workspace db(*fs_, report_);
    ASSERT_TRUE(db.Create("core", {{"nr", "C", 8, 0},
                                   {"ti", "C", 300, 0},
                                   {"py", "N", 4, 0},
                                   {"fval", "N", 12, 6},
                                   {"ab", "M", 10, 0}})
                    .ok());
    Field nr, ti, py, fval, ab;
    ASSERT_TRUE(db.FieldOf("nr", &nr).ok());
    ASSERT_TRUE(db.FieldOf("ti", &ti).ok());
    ASSERT_TRUE(db.FieldOf("py", &py).ok());
    ASSERT_TRUE(db.FieldOf("fval", &fval).ok());
    ASSERT_TRUE(db.FieldOf("ab", &ab).ok());
    // Values differ by record so that a shifted or swapped one shows: record 1 holds 280 times
    // 'b', record 3 holds 280 times 'd'. A length of 280 also needs more than one byte of field
    // width.
    for (int i = 1; i <= 3; ++i) {
      ASSERT_TRUE(db.Append().ok());
      std::string key = "n";
      key += std::to_string(i);
      ASSERT_TRUE(db.Replace(nr, key).ok());
      ASSERT_TRUE(db.Replace(ti, std::string(280, 'a' + i)).ok());
      ASSERT_TRUE(db.Replace(py, 2000.0 + i).ok());
      ASSERT_TRUE(db.Replace(fval, -0.5 * i).ok());
      // Record 2 keeps an empty memo. The others get 511 * i + 3 bytes, so 514 for record 1 and
      // 1536 for record 3, which is exactly three blocks of 512. The closing "end" shows that the
      // tail was kept.
      if (i != 2) {
        std::string memo(511 * static_cast<std::size_t>(i), 'x');
        memo += "end";
        ASSERT_TRUE(db.Replace(ab, memo).ok());
      }
    }
    ASSERT_TRUE(db.CloseAll().ok());
  }

  testutil::ScopedTempDir dir_;
  testutil::ScriptedReport report_;
  std::unique_ptr<core::FileSystem> fs_;
};

TEST_F(RealReadersTest, DbfreadReadsValuesAndMemoTexts) {
  // The `or ''` turns a missing memo into an empty string, so record 2 prints length 0 and an
  // empty tail, which leaves a trailing space on its line.
  testutil::WriteFileBytes(
      dir_.File("read.py"),
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')\n"
      "print([(f.name, f.type, f.length, f.decimal_count) for f in "
      "t.fields])\n"
      "for r in t:\n"
      "  ab = r['AB'] or ''\n"
      "  print(r['NR'], len(r['TI']), r['TI'][:1], r['PY'], r['FVAL'], "
      "len(ab), ab[-3:])\n");
  std::string command = "/usr/bin/python3 ";
  command += dir_.File("read.py");
  command += ' ';
  command += dir_.File("core.dbf");
  command += " 2>&1";
  std::string out = Output(command);
  EXPECT_EQ(out,
            "[('NR', 'C', 8, 0), ('TI', 'C', 300, 0), ('PY', 'N', 4, 0), "
            "('FVAL', 'N', 12, 6), ('AB', 'M', 10, 0)]\n"
            "n1 280 b 2001 -0.5 514 end\n"
            "n2 280 c 2002 -1.0 0 \n"
            "n3 280 d 2003 -1.5 1536 end\n");
}

TEST_F(RealReadersTest, OgrinfoListsFieldsAndCount) {
  std::string command = "ogrinfo -al -so ";
  command += dir_.File("core.dbf");
  command += " 2>&1";
  std::string out = Output(command);
  EXPECT_NE(out.find("Feature Count: 3"), std::string::npos) << out;
  EXPECT_NE(out.find("NR: String (8.0)"), std::string::npos) << out;
  // This reader takes a character width from its low byte only, so the
  // 300-byte field shows as 44; dbfread above reads the full width.
  EXPECT_NE(out.find("TI: String ("), std::string::npos) << out;
  EXPECT_NE(out.find("PY: Integer (4.0)"), std::string::npos) << out;
  EXPECT_NE(out.find("FVAL: Real (12.6)"), std::string::npos) << out;
}

}  // namespace
}  // namespace tablestore
