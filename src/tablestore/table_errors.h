// Every error the table store raises, made in one place so that the
// subsystem, subcode, text and the Retry/Default buttons of each situation
// are written down once. Each factory records where it was called.
#ifndef AFFILNET_TABLESTORE_TABLE_ERRORS_H_
#define AFFILNET_TABLESTORE_TABLE_ERRORS_H_

#include <string>

#include "core/error.h"

namespace tablestore::errors {

using Loc = core::SourceLocation;

// DBFNTX: table, memo and index files.
core::Error TableOpen(const std::string& file, int os_code,
                      Loc where = Loc::Current());  // 1001
core::Error MemoOpen(const std::string& file, int os_code,
                     Loc where = Loc::Current());  // 1002
core::Error TableCreate(const std::string& file, int os_code,
                        Loc where = Loc::Current());  // 1004
core::Error MemoCreate(const std::string& file, int os_code,
                       Loc where = Loc::Current());  // 1005
core::Error Read(const std::string& file, int os_code,
                 Loc where = Loc::Current());  // 1010
core::Error Write(const std::string& file, int os_code,
                  Loc where = Loc::Current());  // 1011
// 1012. Retry is offered where the bytes might be readable on a second try
// (version byte, descriptors cut short); not for a bad type letter or memo
// reference.
core::Error Corrupt(const std::string& file, bool can_retry,
                    Loc where = Loc::Current());
core::Error DataType(const std::string& field,
                     Loc where = Loc::Current());  // 1020
core::Error DataWidth(const std::string& field,
                      Loc where = Loc::Current());          // 1021
core::Error ExclusiveRequired(Loc where = Loc::Current());  // 1023
core::Error KeyWidth(Loc where = Loc::Current());           // 1026
core::Error KeyType(Loc where = Loc::Current());            // 1026
core::Error NotIndexed(Loc where = Loc::Current());         // 1201

// DBCMD: work-area misuse.
core::Error IllegalAlias(const std::string& alias,
                         Loc where = Loc::Current());  // 1010
core::Error AliasInUse(const std::string& alias,
                       Loc where = Loc::Current());  // 1011
core::Error Argument(const std::string& operation,
                     Loc where = Loc::Current());  // 1014
core::Error NotInUse(const std::string& operation,
                     Loc where = Loc::Current());  // 2001

// BASE: names and the run as a whole.
core::Error NoVariable(const std::string& name,
                       Loc where = Loc::Current());  // 1003
// 1032 "Directory in use by another run": another program holds the lock
// on the run's directory. Retry takes the lock again. Its code is 32, the
// sharing violation, whatever the platform's number for the conflict.
core::Error DirectoryInUse(Loc where = Loc::Current());

// SDF: fixed-width text files.
core::Error SdfOpen(const std::string& file, int os_code,
                    Loc where = Loc::Current());  // 1001
core::Error SdfCreate(const std::string& file, int os_code,
                      Loc where = Loc::Current());  // 1004
core::Error SdfWrite(const std::string& file, int os_code,
                     Loc where = Loc::Current());  // 1011
core::Error SdfDataWidth(const std::string& field,
                         Loc where = Loc::Current());  // 1021

}  // namespace tablestore::errors

#endif  // AFFILNET_TABLESTORE_TABLE_ERRORS_H_
