// Every error the run can show, made in one place: the subsystem, subcode,
// text and the Retry and Default buttons of each situation are written
// down here once. Each factory takes what the message names, a file and the
// operating system's code or a name as it is shown (field and variable
// names in upper case), and records where it was called. The errors reach
// the user through error_report.h.
#ifndef AFFILNET_CORE_ERROR_CATALOGUE_H_
#define AFFILNET_CORE_ERROR_CATALOGUE_H_

#include <string>

#include "core/error.h"

namespace core::errors {

using Loc = SourceLocation;

// DBFNTX: table, memo and index files. Open and create errors offer Retry
// and Default (the operation is passed over), except a memo create, which
// offers Retry only.
Error TableOpen(const std::string& file, int os_code,
                Loc where = Loc::Current());  // 1001
Error MemoOpen(const std::string& file, int os_code,
               Loc where = Loc::Current());  // 1002
Error IndexOpen(const std::string& file, int os_code,
                Loc where = Loc::Current());  // 1003
Error TableCreate(const std::string& file, int os_code,
                  Loc where = Loc::Current());  // 1004
Error MemoCreate(const std::string& file, int os_code,
                 Loc where = Loc::Current());  // 1005
Error IndexCreate(const std::string& file, int os_code,
                  Loc where = Loc::Current());  // 1006
Error Read(const std::string& file, int os_code,
           Loc where = Loc::Current());  // 1010
// 1011, Quit only: a retry of the same write would fail the same way.
Error Write(const std::string& file, int os_code, Loc where = Loc::Current());
// 1012 for a table or memo file, with Default. Retry is offered where the
// bytes might be readable on a second try (version byte, descriptors cut
// short); not for a bad type letter or memo reference.
Error Corrupt(const std::string& file, bool can_retry,
              Loc where = Loc::Current());
// 1012 for an index file (or an index build's run file), Quit only: a
// search through a broken index cannot be passed over. `os_code` is set
// when a read failed in the operating system.
Error CorruptIndex(const std::string& file, int os_code = 0,
                   Loc where = Loc::Current());
Error DataType(const std::string& field,
               Loc where = Loc::Current());  // 1020
Error DataWidth(const std::string& field,
                Loc where = Loc::Current());  // 1021
// 1021, Quit only: a value that must not be stored cut (it would merge two
// things into one).
Error DataWidthQuitOnly(const std::string& field, Loc where = Loc::Current());
// 1026, Quit only, naming nothing: a key expression of length 0, a key
// shape an index header cannot hold, a key of the wrong length.
Error KeyWidth(Loc where = Loc::Current());
Error KeyType(Loc where = Loc::Current());     // 1026, Quit only
Error NotIndexed(Loc where = Loc::Current());  // 1201

// DBCMD: work-area misuse.
Error IllegalAlias(const std::string& alias,
                   Loc where = Loc::Current());  // 1010
Error AliasInUse(const std::string& alias,
                 Loc where = Loc::Current());  // 1011
Error Argument(const std::string& operation,
               Loc where = Loc::Current());  // 1014
Error NotInUse(const std::string& operation,
               Loc where = Loc::Current());  // 2001

// BASE: names, byte files and the run as a whole.
Error NoVariable(const std::string& name,
                 Loc where = Loc::Current());  // 1003, Retry only
// 1010, Quit only: a byte file read to its end that did not give all of
// itself: a read failed in the operating system (`os_code`), or the file
// changed while it was read (0). The rest of the run would take part of the
// file for the whole.
Error ByteFileRead(const std::string& file, int os_code,
                   Loc where = Loc::Current());
// 1011, Quit only: a byte-file write (FWRITE) that could not be done.
Error ByteFileWrite(const std::string& file, int os_code,
                    Loc where = Loc::Current());
// 1032 "Directory in use by another run": another program holds the lock
// on the run's directory. Retry takes the lock again. Its code is 32, the
// sharing violation, whatever the platform's number for the conflict.
Error DirectoryInUse(Loc where = Loc::Current());

// SDF: fixed-width text files.
Error SdfOpen(const std::string& file, int os_code,
              Loc where = Loc::Current());  // 1001
Error SdfCreate(const std::string& file, int os_code,
                Loc where = Loc::Current());  // 1004
Error SdfWrite(const std::string& file, int os_code,
               Loc where = Loc::Current());  // 1011
Error SdfDataWidth(const std::string& field,
                   Loc where = Loc::Current());  // 1021

// TERM: the alternate and printer files of line output.
Error AlternateCreate(const std::string& file, int os_code,
                      Loc where = Loc::Current());  // 2013
Error PrinterCreate(const std::string& file, int os_code,
                    Loc where = Loc::Current());  // 2014
Error TermWrite(const std::string& file, int os_code,
                Loc where = Loc::Current());  // 1011, Quit only

}  // namespace core::errors

#endif  // AFFILNET_CORE_ERROR_CATALOGUE_H_
