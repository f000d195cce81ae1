// Byte-file operations: FILE, FOPEN, FCREATE, FREAD, FWRITE, FCLOSE and
// FERASE. Handles are small whole numbers; -1 stands for no file. Open,
// read and erase failures show only in the results. A write that cannot be
// done in full reports BASE/1011 "Write error" with the file name and the OS
// code, offering only "Quit", so that a full disk never passes as success.
#ifndef AFFILNET_CORE_BYTE_FILES_H_
#define AFFILNET_CORE_BYTE_FILES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_report.h"
#include "core/file_system.h"
#include "core/status.h"

namespace core {

class ByteFiles {
 public:
  ByteFiles(FileSystem& fs, ErrorReport& report);
  ~ByteFiles();

  bool Exists(const std::string& name);  // FILE: a plain file
  int Open(const std::string& name);     // FOPEN, read only, shared
  int Create(const std::string& name);   // FCREATE, truncating
  // FREAD: up to out.size() bytes from the handle's position; the count
  // read, 0 at the end, on failure and for -1.
  std::size_t Read(int handle, std::span<std::uint8_t> out);
  // After reading the handle to its end (`bytes_read` bytes from the
  // start): reports BASE/1010 "Read error", Quit only, when a read of it
  // failed in the operating system, or when it is not the file it was at
  // the open: another size, another file under its name, or written
  // meanwhile (as far as the file system tells). A file read short by an
  // error or cut while read must not pass for the whole file.
  Status CheckReadWhole(int handle, std::uint64_t bytes_read);
  // The file's length in bytes, the buffered writes counted; 0 for -1 and
  // when the file system cannot tell.
  std::uint64_t Size(int handle);
  // FWRITE: all of `data` at the handle's position (buffered). Writing to
  // -1 does nothing. A write of zero bytes cuts the file at the position.
  Status Write(int handle, std::string_view data);
  // FCLOSE: writes what is buffered and closes.
  Status Close(int handle);
  int Erase(const std::string& name);  // FERASE: 0 or -1

 private:
  struct Handle;
  int Adopt(std::unique_ptr<Handle> handle);
  Handle* Find(int handle);
  FileSystem& fs_;
  ErrorReport& report_;
  std::vector<std::unique_ptr<Handle>> handles_;
};

}  // namespace core

#endif  // AFFILNET_CORE_BYTE_FILES_H_
