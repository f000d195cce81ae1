/*
 * Checks on disk that report outputs appear under their final names only when committed. An
 * OutputFile goes through Create, Write and Commit, while an OutputSet hands out files by Add and
 * puts them in place together in its own Commit. Destroying either without a commit removes its
 * temporaries, so some tests end a block or reset the set before they list the directory. Tests
 * declare their ScratchDir before the objects that write in it, so those are destroyed first.
 */
#include "report/outputs/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "report/base/report_errors.h"
#include "report/scratch_dir.h"

namespace report {
namespace {

// directory_iterator gives names in no fixed order, so they are sorted to compare with a
// written-out list. Names with a leading dot are included, which is how leftover temporaries are
// seen.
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
  std::ofstream(dir / "report.html") << "old";
  OutputFile out;
  ASSERT_TRUE(out.Create(dir.path(), "report.html").ok());
  // More than one buffer's worth, written in pieces.
  const std::string piece(40000, 'x');
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(out.Write(piece).ok());
  EXPECT_EQ(FileText(dir / "report.html"), "old");
  EXPECT_EQ(Listing(dir.path()).size(), 2u);  // the old file and the temp
  ASSERT_TRUE(out.Commit().ok());
  EXPECT_EQ(FileText(dir / "report.html").size(), 5 * piece.size());
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"report.html"});
}

TEST(OutputFile, AFileNeverCommittedLeavesNothing) {
  ScratchDir dir;
  {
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

  // A directory in the place of the final name does not hinder Create, which makes only the
  // temporary; replacing the name at Commit is the step that fails.
  std::filesystem::create_directory(dir / "report.html");
  OutputFile blocked;
  ASSERT_TRUE(blocked.Create(dir.path(), "report.html").ok());
  status = blocked.Commit();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(errors::Describe(status.error()),
            dir / "report.html: cannot replace (Is a directory)");
}

TEST(OutputNames, NamesEveryOutputAndNothingElse) {
  // A network name may carry a range of two four-digit years. One year alone, a three-digit year,
  // or a range on pairs.csv makes the name no output.
  for (const char* name :
       {"report.html", "variants.txt", "country.net", "fcountry.net",
        "pcountry.net", "institutions.net", "finstitutions.net",
        "pinstitutions.net", "institutions.csv", "pairs.csv", "countries.csv",
        "country-pairs.csv", "years.csv", "institutions-1990-1994.net",
        "finstitutions-2020-2020.net", "pinstitutions-1000-2999.net",
        "country-2015-2019.net", "fcountry-2015-2019.net",
        "pcountry-2015-2019.net"}) {
    EXPECT_TRUE(IsOutputName(name)) << name;
  }
  // The run's own files, and what only looks like an output.
  for (const char* name :
       {"data.txt", "mtrx.net", "fmtrx.net", "cs.dbf", ".report.html",
        "report.html.bak", "institutions-old.net", "institutions-1990.net",
        "institutions-990-1994.net", "country-1990-1994.net.bak",
        "pairs-1990-1994.csv"}) {
    EXPECT_FALSE(IsOutputName(name)) << name;
  }
}

// Uses EXPECT because a failed ASSERT returns without a value, which only a void function allows.
// Opening must also give no warning.
std::unique_ptr<OutputSet> OpenSet(const std::string& dir) {
  std::unique_ptr<OutputSet> set;
  std::string warning;
  EXPECT_TRUE(OutputSet::Open(dir, &set, &warning).ok());
  EXPECT_EQ(warning, "");
  return set;
}

// Ends with Finish, not Commit: the text stays under its temporary name until the set commits. The
// set keeps the file, and the caller only borrows the pointer.
core::Status AddText(OutputSet& set, const std::string& name,
                     const std::string& text) {
  OutputFile* file;
  RETURN_IF_ERROR(set.Add(name, &file));
  RETURN_IF_ERROR(file->Write(text));
  return file->Finish();
}

TEST(OutputSet, ReplacesTheWholeSetAtCommitAndDropsOutputsItDidNotWrite) {
  ScratchDir dir;
  for (const char* name : {"report.html", "country.net", "institutions.net",
                           "finstitutions.net", "notes.txt"}) {
    std::ofstream(dir / name) << "old";
  }
  {
    std::unique_ptr<OutputSet> set = OpenSet(dir.path());
    ASSERT_TRUE(AddText(*set, "country.net", "new net").ok());
    ASSERT_TRUE(AddText(*set, "report.html", "new page").ok());
    // Written, not yet in place: the old set is whole.
    EXPECT_EQ(FileText(dir / "country.net"), "old");
    EXPECT_EQ(FileText(dir / "institutions.net"), "old");
    // Five old files and two temporaries; the lock the set holds adds no entry.
    EXPECT_EQ(Listing(dir.path()).size(), 7u);
    ASSERT_TRUE(set->Commit().ok());
  }
  // institutions.net and finstitutions.net are output names this set did not write, so Commit
  // removes them. notes.txt is not an output name and stays.
  EXPECT_EQ(
      Listing(dir.path()),
      (std::vector<std::string>{"country.net", "notes.txt", "report.html"}));
  EXPECT_EQ(FileText(dir / "country.net"), "new net");
  EXPECT_EQ(FileText(dir / "report.html"), "new page");
}

TEST(OutputSet, ASetNeverCommittedLeavesTheOldOneAndNoTemporary) {
  ScratchDir dir;
  std::ofstream(dir / "report.html") << "old";
  {
    std::unique_ptr<OutputSet> set = OpenSet(dir.path());
    ASSERT_TRUE(AddText(*set, "country.net", "new").ok());
    // When the set is destroyed one file is finished and this one is half written; both
    // temporaries must go.
    OutputFile* page;
    ASSERT_TRUE(set->Add("report.html", &page).ok());
    ASSERT_TRUE(page->Write("half").ok());
  }
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"report.html"});
  EXPECT_EQ(FileText(dir / "report.html"), "old");
}

TEST(OutputSet, AnOutputThatCannotTakeItsNameStopsTheSetBeforeAnyRename) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "report.html");
  std::unique_ptr<OutputSet> set = OpenSet(dir.path());
  ASSERT_TRUE(AddText(*set, "country.net", "new").ok());
  ASSERT_TRUE(AddText(*set, "report.html", "new").ok());
  // country.net was added first and nothing blocks it, yet the listing below must not show it:
  // Commit has to find the blocked name before it renames anything.
  core::Status status = set->Commit();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(errors::Describe(status.error()),
            dir / "report.html: cannot replace (Is a directory)");
  set.reset();
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"report.html"});
}

TEST(OutputSet, RefusesNamesOutsideTheListAndTwiceOneName) {
  ScratchDir dir;
  std::unique_ptr<OutputSet> set = OpenSet(dir.path());
  OutputFile* file;
  EXPECT_FALSE(set->Add("mtrx.net", &file).ok());
  ASSERT_TRUE(set->Add("country.net", &file).ok());
  EXPECT_FALSE(set->Add("country.net", &file).ok());
}

TEST(OutputSet, RemovesTheTemporaryFilesOfAKilledReportAtOpen) {
  ScratchDir dir;
  // A temporary is named by a dot, an output name, a dot and six characters. These names fall
  // short of that: data.txt is no output, the second has no suffix, the third has a suffix of five
  // characters, and the last has more after the six.
  const std::vector<std::string> kept = {".data.txt.Ab12Cd", ".report.html",
                                         ".report.html.Ab12C",
                                         ".country.net.Ab12Cd.x"};
  for (const std::string& name : kept) std::ofstream(dir / name) << "x";
  for (const char* name : {".report.html.Ab12Cd", ".variants.txt.000000"}) {
    std::ofstream(dir / name) << "x";
  }
  std::unique_ptr<OutputSet> set = OpenSet(dir.path());
  std::vector<std::string> sorted = kept;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Listing(dir.path()), sorted);
}

TEST(OutputSet, HoldsTheDirectoryAgainstAnotherSet) {
  ScratchDir dir;
  std::unique_ptr<OutputSet> set = OpenSet(dir.path());
  EXPECT_TRUE(set->locked());
  std::unique_ptr<RunLock> other;
  std::string warning;
  // The open set must keep out an exclusive lock on its directory. The same call succeeds once the
  // set is destroyed, so its lock ends with it.
  EXPECT_FALSE(RunLock::Acquire(dir.path(), std::chrono::milliseconds(0),
                                &other, &warning, {}, RunLock::Kind::kExclusive)
                   .ok());
  set.reset();
  EXPECT_TRUE(RunLock::Acquire(dir.path(), std::chrono::milliseconds(0), &other,
                               &warning, {}, RunLock::Kind::kExclusive)
                  .ok());
}

TEST(MakeOutputDirectory, MakesOneLevelAndAcceptsWhatExists) {
  ScratchDir dir;
  EXPECT_TRUE(MakeOutputDirectory(dir / "new").ok());
  EXPECT_TRUE(MakeOutputDirectory(dir / "new").ok());
  std::ofstream(dir / "file") << "x";
  core::Status status = MakeOutputDirectory(dir / "file");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(errors::Describe(status.error()), dir / "file: is not a directory");
  // The parent "a" does not exist and is not made on the way.
  status = MakeOutputDirectory(dir / "a/b");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(errors::Describe(status.error()),
            dir /
                "a/b: cannot create the directory (No such file or "
                "directory)");
}

}  // namespace
}  // namespace report
