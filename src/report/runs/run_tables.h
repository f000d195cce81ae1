// Reading the tables of one finished run into the address model. The
// tables are read through the table store, on a read-only view of the run
// directory, in record order; nothing is written and no table is held
// against another program.
//
//   core.dbf  nr, py: one row per record, its publication year (years.h)
//   cs.dbf    nr, csnr, country: the country of every address
//   cs1.dbf   nr, csnr, cs, country: cs without the rows marked deleted or
//             numbered 999, with the institution name in `country`
//   csau.dbf  nr, afnr, csnr: an author (by position) named by an address
//   af.dbf    nr, au, aunr: the record's full author names, by position
//   data.dbf  fieldn, data: the tagged lines, for each record's C3 line
//             (record_c3.h); a run without it knows no C3 organisations
//
// The rows of cs1 are those of cs in the same order, which the reader
// checks, so that the country of each address is known from cs and its
// institution from cs1. A csau row links the address (nr, csnr) of cs1 to
// the full name of the af row (nr, aunr = afnr); links to an address that
// is not in cs1 (deleted, numbered 999) or to no af row are passed over,
// as is a second link of one address to one name.
//
// The tables are untrusted: a table that is missing, cut short, not a table
// at all, without a needed field, or whose rows do not match is reported
// with the run directory and file name and what is wrong, never read past.
#ifndef AFFILNET_REPORT_RUNS_RUN_TABLES_H_
#define AFFILNET_REPORT_RUNS_RUN_TABLES_H_

#include <string>

#include "core/file_system.h"
#include "core/status.h"
#include "report/runs/corpus.h"

namespace report {

// Appends the records and addresses of the run in `fs` (a file system
// rooted at the run directory) to *corpus and its counts to corpus->runs.
// `dir` names the directory in errors. On failure *corpus may hold part of
// the run and must be dropped.
core::Status ReadRun(core::FileSystem& fs, const std::string& dir,
                     Corpus* corpus);

// Once the last run is read: the city of each address that the runs show
// to be a region (address_city.h) becomes the field before it.
void SettleCities(Corpus* corpus);

}  // namespace report

#endif  // AFFILNET_REPORT_RUNS_RUN_TABLES_H_
