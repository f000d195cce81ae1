// The report's reading and computing on arbitrary tables: the input serves
// as core.dbf, cs.dbf, cs1.dbf, csau.dbf and af.dbf of one run (all in
// memory), which is read into the address model, counted, measured
// (igraph), searched for name variants and written as the page. When that
// run cannot be read, the input is tried again as cs and cs1 beside empty
// author tables and a core made of cs's record keys, so that address
// tables reach the model too. Any input
// must end in a clean error or a page (the network stage's files are those
// of a finished run, so that the tables are what is tested); the page must be
// valid UTF-8 and its JSON data must hold no "<" that could end the script
// element around it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_report.h"
#include "core/file_system.h"
#include "report/base/html_text.h"
#include "report/page/html_page.h"
#include "report/page/report_model.h"
#include "report/runs/run_tables.h"
#include "tablestore/workspace.h"

namespace {

// A record's pairs grow with the square of its addresses: 64 KiB hold at
// most about 190 rows of the address tables.
constexpr std::size_t kMaxInput = 1 << 16;
constexpr std::size_t kMapSize = 40;

void Write(core::FileSystem& fs, const std::string& path,
           const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<core::File> file;
  if (fs.Create(path, &file) != 0) return;
  (void)file->WriteAt(0, std::span(data, size));
}

// The network stage's last files as a finished run leaves them for a
// network of no vertex: empty words and edgelist tables and the two network
// files that match them, so that the tables under test are read as a
// finished run's.
void WriteFinishedNetwork(core::FileSystem& fs) {
  {
    core::QuitReport quit;
    tablestore::Workspace db(fs, quit);
    if (!db.Create("words", {{"word", "c", 50, 0},
                             {"varname", "c", 10, 0},
                             {"varnr", "n", 6, 0}})
             .ok() ||
        !db.Create("edgelist", {{"row", "c", 6, 0},
                                {"col", "c", 6, 0},
                                {"both", "c", 12, 0},
                                {"val", "n", 6, 0},
                                {"fval", "n", 12, 6}})
             .ok() ||
        !db.CloseAll().ok()) {
      std::abort();
    }
  }
  constexpr std::string_view kNetwork = "*Vertices   0\r\n*Edges\r\n";
  for (const char* file : {"mtrx.net", "fmtrx.net"}) {
    Write(fs, file, reinterpret_cast<const std::uint8_t*>(kNetwork.data()),
          kNetwork.size());
  }
}

// A core table beside the input's cs: one row for each distinct record key
// (nr) of cs, in the order of cs, with no year, so that the address tables
// under test reach the model even though the input cannot also be the core
// table (whose py field cs does not have).
void WriteCoreOfAddresses(core::FileSystem& fs) {
  core::QuitReport quit;
  tablestore::Workspace db(fs, quit);
  std::vector<std::string> keys;
  tablestore::Field nr;
  if (db.Use("cs").ok() && db.FieldOf("nr", &nr).ok() && nr.width == 8 &&
      db.GoTop().ok()) {
    std::set<std::string> seen;
    while (!db.Eof() && keys.size() < 1000) {
      const std::string key(db.Text(nr));
      if (seen.insert(key).second) keys.push_back(key);
      if (!db.Skip().ok()) break;
    }
  }
  (void)db.CloseAll();
  if (!db.Create("core", {{"nr", "c", 8, 0}, {"py", "c", 4, 0}}).ok() ||
      !db.FieldOf("nr", &nr).ok()) {
    std::abort();
  }
  for (const std::string& key : keys) {
    if (!db.Append().ok() || !db.Replace(nr, key).ok()) std::abort();
  }
  if (!db.CloseAll().ok()) std::abort();
}

// csau and af with their fields and no rows.
void WriteEmptyAuthorTables(core::FileSystem& fs) {
  core::QuitReport quit;
  tablestore::Workspace db(fs, quit);
  if (!db.Create("csau",
                 {{"nr", "c", 8, 0}, {"afnr", "n", 6, 0}, {"csnr", "n", 6, 0}})
           .ok() ||
      !db.Create("af",
                 {{"nr", "c", 8, 0}, {"au", "c", 80, 0}, {"aunr", "n", 4, 0}})
           .ok() ||
      !db.CloseAll().ok()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > kMaxInput) return 0;
  std::unique_ptr<core::FileSystem> fs = core::NewMemoryFileSystem();
  for (const char* table :
       {"core.dbf", "cs.dbf", "cs1.dbf", "csau.dbf", "af.dbf"}) {
    Write(*fs, table, data, size);
  }
  WriteFinishedNetwork(*fs);
  report::Corpus corpus;
  if (!report::ReadRun(*fs, "run", &corpus).ok()) {
    WriteEmptyAuthorTables(*fs);
    WriteCoreOfAddresses(*fs);
    corpus = report::Corpus();
    if (!report::ReadRun(*fs, "run", &corpus).ok()) return 0;
  }
  report::ReportModel model;
  if (!report::BuildModel(corpus, kMapSize, &model).ok()) std::abort();
  const std::string page = report::ReportPage(model.figures);
  // Valid UTF-8 throughout: DisplayText changes nothing but the line ends
  // the page has between its parts.
  std::string lines = page;
  std::erase(lines, '\n');
  if (report::DisplayText(lines) != lines) std::abort();
  const std::string open = "id=\"affilnet-data\">";
  const std::size_t begin = page.find(open) + open.size();
  const std::size_t end = page.find("</script>", begin);
  if (page.substr(begin, end - begin).find('<') != std::string::npos) {
    std::abort();
  }
  return 0;
}
