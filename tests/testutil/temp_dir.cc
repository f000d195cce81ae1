/*
 * Works on the real file system: the constructor makes a uniquely named directory, File builds
 * paths inside it, and the destructor removes the whole tree.
 */
#include "testutil/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace testutil {

ScopedTempDir::ScopedTempDir() {
  std::string pattern = testing::TempDir() + "affilnet-XXXXXX";
  // mkdtemp replaces the six X characters in place, so `pattern` itself holds the finished path
  // afterwards.
  char* made = ::mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  path_ = pattern;
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // The overload with an error code reports a failed removal there instead of throwing from a
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string ScopedTempDir::File(const std::string& name) const {
  return path_ + "/" + name;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testutil
