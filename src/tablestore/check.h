// Integrity checks of table and memo files as they lie on disk, for tests,
// fuzzers and debugging. Each returns true when the file is sound, else
// false with a one-line description of the first problem in *problem.
#ifndef AFFILNET_TABLESTORE_CHECK_H_
#define AFFILNET_TABLESTORE_CHECK_H_

#include <string>

#include "core/file_system.h"

namespace tablestore {

// The header decodes; the header length matches the descriptors; the
// record length is 1 + the field widths; the file is exactly header,
// records, 0x1A with the header's record count; every deletion flag is ' '
// or '*'; every memo reference is blank or digits and, when the memo file
// exists, points below its next free block.
bool CheckTable(core::FileSystem& fs, const std::string& path,
                std::string* problem);

// The header block is whole with block size 512 and the signature; the
// next free block lies at or past the end of the values (the last block may
// hold only a terminator that the next value overwrites).
bool CheckMemo(core::FileSystem& fs, const std::string& path,
               std::string* problem);

}  // namespace tablestore

#endif  // AFFILNET_TABLESTORE_CHECK_H_
