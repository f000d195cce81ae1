/*
 * Checks on a real directory that OutputFile writes to a temporary file beside the target, gives
 * it the final name on Commit and removes it when it is destroyed uncommitted. Errors are expected
 * to carry the final path, never the temporary one. MakeOutputDirectory is tested for new,
 * existing and blocked paths.
 */
#include "report/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "report/report_errors.h"
#include "scratch_dir.h"

namespace report {
namespace {

// A directory iterator has no fixed order, so the names are sorted to make them comparable.
// Temporary files are listed too, which the tests rely on.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFile, ReplacesTheFinalNameOnlyOnCommit) {
  ScratchDir dir;
  // The unnamed stream is destroyed at the end of the statement, so "old" is in the file before
  // Create runs.
  std::ofstream(dir / "report.html") << "old";
  OutputFile out;
  ASSERT_TRUE(out.Create(dir.path(), "report.html").ok());
  // More than one buffer's worth, written in pieces.
  const std::string piece(40000, 'x');
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(out.Write(piece).ok());
  EXPECT_EQ(FileText(dir / "report.html"), "old");
  EXPECT_EQ(Listing(dir.path()).size(), 2u);  // the old file and the temp
  ASSERT_TRUE(out.Commit().ok());
  // All 200000 bytes must be there, including any that were still buffered when Commit was called.
  EXPECT_EQ(FileText(dir / "report.html").size(), 5 * piece.size());
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"report.html"});
}

TEST(OutputFile, AFileNeverCommittedLeavesNothing) {
  ScratchDir dir;
  {
    // The inner block ends the object's life before the directory is listed, so the clean-up in
    // its destructor can be seen.
    OutputFile out;
    ASSERT_TRUE(out.Create(dir.path(), "country.net").ok());
    ASSERT_TRUE(out.Write("*Vertices   0").ok());
  }
  EXPECT_TRUE(Listing(dir.path()).empty());
}

TEST(OutputFile, FailuresNameTheFinalPath) {
  ScratchDir dir;
  OutputFile out;
  core::Status status = out.Create(dir / "missing", "report.html");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(errors::Describe(status.error()),
            dir /
                "missing/report.html: cannot create (No such file or "
                "directory)");

  // A directory under the final name does not disturb Create, which only makes the temporary file.
  // The failure comes when Commit tries to put a file in the directory's place.
  std::filesystem::create_directory(dir / "report.html");
  OutputFile blocked;
  ASSERT_TRUE(blocked.Create(dir.path(), "report.html").ok());
  status = blocked.Commit();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(errors::Describe(status.error()),
            dir / "report.html: cannot replace (Is a directory)");
}

TEST(MakeOutputDirectory, MakesOneLevelAndAcceptsWhatExists) {
  ScratchDir dir;
  EXPECT_TRUE(MakeOutputDirectory(dir / "new").ok());
  EXPECT_TRUE(MakeOutputDirectory(dir / "new").ok());
  std::ofstream(dir / "file") << "x";
  core::Status status = MakeOutputDirectory(dir / "file");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(errors::Describe(status.error()), dir / "file: is not a directory");
  status = MakeOutputDirectory(dir / "a/b");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(errors::Describe(status.error()),
            dir /
                "a/b: cannot create the directory (No such file or "
                "directory)");
}

}  // namespace
}  // namespace report
