// Tables of a finished run, made through the table store on an in-memory
// file system: core, cs, cs1, af and csau with the structures the import
// and the network stage give them, and the network stage's last files:
// words (the distinct institutions), edgelist (no pair) and the two
// network files that match them.
#ifndef AFFILNET_TESTS_REPORT_RUN_FIXTURE_H_
#define AFFILNET_TESTS_REPORT_RUN_FIXTURE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/file_system.h"
#include "tablestore/workspace.h"
#include "testutil/table_fields.h"

namespace report {

// One address row: cs gets `country`, cs1 gets `institution` in its
// country field; the address text of both is `raw` (or `institution` when
// `raw` is empty) followed by ", Dept, City" (a `raw` with a comma is the
// whole address text). Rows numbered 999 or marked
// deleted stay out of cs1. `authors` are the full names the address line
// names: each becomes an af row of the record (numbered in order of first
// appearance in the record) and a csau row of the address.
struct AddressRow {
  std::string nr;
  int csnr = 1;
  std::string institution;
  std::string country;
  bool deleted = false;
  std::vector<std::string> authors = {};
  std::string raw = {};
};

class QuitReport : public core::ErrorReport {
 public:
  core::Answer Ask(const core::Error&) override { return core::Answer::kQuit; }
};

inline const std::vector<tablestore::FieldSpec> kAddressFields =
    testutil::Fields(wos::tables::kAddress);

// Writes core (records rows, record i of the year 2000 + i but the fourth
// of none), cs and cs1 onto `fs`.
inline void MakeRunTables(core::FileSystem& fs, int records,
                          const std::vector<AddressRow>& rows) {
  QuitReport report;
  tablestore::Workspace db(fs, report);
  ASSERT_TRUE(db.Create("core", testutil::Fields(wos::tables::kCore,
                                                 {"nr", "ti", "py"}))
                  .ok());
  tablestore::Field nr, py;
  ASSERT_TRUE(db.FieldOf("nr", &nr).ok());
  ASSERT_TRUE(db.FieldOf("py", &py).ok());
  for (int i = 1; i <= records; ++i) {
    ASSERT_TRUE(db.Append().ok());
    std::string key = std::to_string(i);
    key.insert(key.begin(), 'n');
    ASSERT_TRUE(db.Replace(nr, key).ok());
    // Record i of 2000 + i; the fourth has no year.
    if (i != 4) {
      ASSERT_TRUE(db.Replace(py, std::to_string(2000 + i)).ok());
    }
  }
  for (const char* table : {"cs", "cs1"}) {
    const bool copy = std::string(table) == "cs1";
    ASSERT_TRUE(db.Create(table, kAddressFields).ok());
    tablestore::Field f_nr, f_csnr, f_cs, f_country;
    ASSERT_TRUE(db.FieldOf("nr", &f_nr).ok());
    ASSERT_TRUE(db.FieldOf("csnr", &f_csnr).ok());
    ASSERT_TRUE(db.FieldOf("cs", &f_cs).ok());
    ASSERT_TRUE(db.FieldOf("country", &f_country).ok());
    for (const AddressRow& r : rows) {
      if (copy && (r.deleted || r.csnr == 999)) continue;
      ASSERT_TRUE(db.Append().ok());
      ASSERT_TRUE(db.Replace(f_nr, r.nr).ok());
      ASSERT_TRUE(db.Replace(f_csnr, static_cast<double>(r.csnr)).ok());
      std::string address = r.raw.empty() ? r.institution : r.raw;
      if (address.find(',') == std::string::npos) address += ", Dept, City";
      ASSERT_TRUE(db.Replace(f_cs, address).ok());
      ASSERT_TRUE(db.Replace(f_country, copy ? r.institution : r.country).ok());
      if (!copy && r.deleted) {
        ASSERT_TRUE(db.Delete().ok());
      }
    }
  }
  // af: the record's names in order of first appearance; csau: one row per
  // name of an address line.
  ASSERT_TRUE(db.Create("af", testutil::Fields(wos::tables::kAuthor)).ok());
  tablestore::Field af_nr, af_au, af_aunr;
  ASSERT_TRUE(db.FieldOf("nr", &af_nr).ok());
  ASSERT_TRUE(db.FieldOf("au", &af_au).ok());
  ASSERT_TRUE(db.FieldOf("aunr", &af_aunr).ok());
  struct Link {
    std::string nr;
    int afnr, csnr;
  };
  std::vector<Link> links;
  std::vector<std::string> names;  // of the record at hand
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AddressRow& r = rows[i];
    if (i == 0 || r.nr != rows[i - 1].nr) names.clear();
    for (const std::string& author : r.authors) {
      auto at = std::find(names.begin(), names.end(), author);
      if (at == names.end()) {
        names.push_back(author);
        ASSERT_TRUE(db.Append().ok());
        ASSERT_TRUE(db.Replace(af_nr, r.nr).ok());
        ASSERT_TRUE(db.Replace(af_au, author).ok());
        ASSERT_TRUE(
            db.Replace(af_aunr, static_cast<double>(names.size())).ok());
        at = names.end() - 1;
      }
      links.push_back({r.nr, static_cast<int>(at - names.begin()) + 1, r.csnr});
    }
  }
  ASSERT_TRUE(db.Create("csau", testutil::Fields(wos::tables::kLink)).ok());
  tablestore::Field l_nr, l_afnr, l_csnr;
  ASSERT_TRUE(db.FieldOf("nr", &l_nr).ok());
  ASSERT_TRUE(db.FieldOf("afnr", &l_afnr).ok());
  ASSERT_TRUE(db.FieldOf("csnr", &l_csnr).ok());
  for (const Link& l : links) {
    ASSERT_TRUE(db.Append().ok());
    ASSERT_TRUE(db.Replace(l_nr, l.nr).ok());
    ASSERT_TRUE(db.Replace(l_afnr, static_cast<double>(l.afnr)).ok());
    ASSERT_TRUE(db.Replace(l_csnr, static_cast<double>(l.csnr)).ok());
  }
  std::set<std::string> institutions;
  for (const AddressRow& r : rows) {
    if (!r.deleted && r.csnr != 999) institutions.insert(r.institution);
  }
  ASSERT_TRUE(db.Create("words", {{"word", "c", 50, 0},
                                  {"varname", "c", 10, 0},
                                  {"varnr", "n", 6, 0}})
                  .ok());
  tablestore::Field w_word;
  ASSERT_TRUE(db.FieldOf("word", &w_word).ok());
  std::string network = "*Vertices   " + std::to_string(institutions.size());
  int vertex = 0;
  for (const std::string& name : institutions) {
    ASSERT_TRUE(db.Append().ok());
    ASSERT_TRUE(db.Replace(w_word, name).ok());
    network += "\r\n" + std::to_string(++vertex) + " \"" + name + "\"";
  }
  network += "\r\n*Edges\r\n";
  ASSERT_TRUE(db.Create("edgelist", {{"row", "c", 6, 0},
                                     {"col", "c", 6, 0},
                                     {"both", "c", 12, 0},
                                     {"val", "n", 6, 0},
                                     {"fval", "n", 12, 6}})
                  .ok());
  ASSERT_TRUE(db.CloseAll().ok());
  for (const char* file : {"mtrx.net", "fmtrx.net"}) {
    std::unique_ptr<core::File> out;
    ASSERT_EQ(fs.Create(file, &out), 0);
    ASSERT_EQ(
        out->WriteAt(
            0, std::span(reinterpret_cast<const std::uint8_t*>(network.data()),
                         network.size())),
        0);
  }
}

inline std::string ReadAll(core::FileSystem& fs, const std::string& path) {
  std::unique_ptr<core::File> file;
  if (fs.Open(path, core::OpenMode::kReadShared, &file) != 0) return "";
  std::uint64_t size = 0;
  EXPECT_EQ(file->Size(&size), 0);
  std::string bytes(size, '\0');
  std::size_t got = 0;
  EXPECT_EQ(
      file->ReadAt(0,
                   std::span(reinterpret_cast<std::uint8_t*>(bytes.data()),
                             bytes.size()),
                   &got),
      0);
  return bytes;
}

// Writes data (the tagged-line table) onto `fs`: each line's first three
// bytes in fieldn, the rest in data.
inline void MakeDataTable(core::FileSystem& fs,
                          const std::vector<std::string>& lines) {
  QuitReport report;
  tablestore::Workspace db(fs, report);
  ASSERT_TRUE(
      db.Create("data", {{"data", "c", 210, 0}, {"fieldn", "c", 3, 0}}).ok());
  tablestore::Field data, fieldn;
  ASSERT_TRUE(db.FieldOf("data", &data).ok());
  ASSERT_TRUE(db.FieldOf("fieldn", &fieldn).ok());
  for (const std::string& line : lines) {
    ASSERT_TRUE(db.Append().ok());
    ASSERT_TRUE(db.Replace(fieldn, line.substr(0, 3)).ok());
    if (line.size() > 3) {
      ASSERT_TRUE(db.Replace(data, line.substr(3)).ok());
    }
  }
}

inline void WriteAll(core::FileSystem& fs, const std::string& path,
                     const std::string& bytes) {
  std::unique_ptr<core::File> file;
  ASSERT_EQ(fs.Create(path, &file), 0);
  ASSERT_EQ(
      file->WriteAt(
          0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                       bytes.size())),
      0);
}

}  // namespace report

#endif  // AFFILNET_TESTS_REPORT_RUN_FIXTURE_H_
