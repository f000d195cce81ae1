// The report's reading and computing on arbitrary tables: the input serves
// as core.dbf, cs.dbf, cs1.dbf, csau.dbf and af.dbf of one run (all in
// memory), which is read into the address model, counted, measured
// (igraph), searched for name variants and written as the page. When that
// run cannot be read, the input is tried again as core, cs and cs1 beside
// empty author tables, so that address tables reach the model too. Any input
// must end in a clean error or a page; the page must be valid UTF-8 and its
// JSON data must hold no "<" that could end the script element around it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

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
  report::Corpus corpus;
  if (!report::ReadRun(*fs, "run", &corpus).ok()) {
    WriteEmptyAuthorTables(*fs);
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
