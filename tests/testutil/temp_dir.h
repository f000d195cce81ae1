// A fresh directory below the test temp directory, removed with its
// contents when the object goes away.
#ifndef AFFILNET_TESTUTIL_TEMP_DIR_H_
#define AFFILNET_TESTUTIL_TEMP_DIR_H_

#include <string>

namespace testutil {

class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// Whole file as bytes; empty when missing.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace testutil

#endif  // AFFILNET_TESTUTIL_TEMP_DIR_H_
