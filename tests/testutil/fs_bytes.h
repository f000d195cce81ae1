// Whole-file helpers over a core::FileSystem, for tests that look at or
// damage the bytes a component wrote.
#ifndef AFFILNET_TESTUTIL_FS_BYTES_H_
#define AFFILNET_TESTUTIL_FS_BYTES_H_

#include <cstdint>
#include <string>

#include "core/file_system.h"

namespace testutil {

// The whole file; empty when it does not exist.
std::string ReadAll(core::FileSystem& fs, const std::string& path);
// Creates (truncates) the file with these bytes.
void WriteAll(core::FileSystem& fs, const std::string& path,
              const std::string& bytes);
bool Exists(core::FileSystem& fs, const std::string& path);

// Byte-level damage, as in the corruption tests.
void SetByte(core::FileSystem& fs, const std::string& path,
             std::uint64_t offset, std::uint8_t value);
void TruncateTo(core::FileSystem& fs, const std::string& path,
                std::uint64_t size);

}  // namespace testutil

#endif  // AFFILNET_TESTUTIL_FS_BYTES_H_
