#include "convert/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "convert/convert_errors.h"

namespace convert {
namespace {

// The file read straight from its descriptor: the readers ask for large
// pieces (a MiB), so each call is one system call for many records.
class FileInput : public Input {
 public:
  FileInput(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  ~FileInput() override { ::close(fd_); }

  core::Status Read(char* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    while (n > 0) {
      const ssize_t r = ::read(fd_, buf, n);
      if (r < 0) {
        if (errno == EINTR) continue;
        return core::Status::Fail(errors::Input(path_, "cannot read", errno));
      }
      // One short read is enough: the caller asks again until it gets 0.
      *got = static_cast<std::size_t>(r);
      return core::Status();
    }
    return core::Status();
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

core::Status OpenFileInput(const std::string& path,
                           std::unique_ptr<Input>* input) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return core::Status::Fail(errors::Input(path, "cannot open", errno));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    return core::Status::Fail(errors::Input(path, "cannot open", code));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return core::Status::Fail(errors::Input(path, "is not a plain file", 0));
  }
  *input = std::make_unique<FileInput>(fd, path);
  return core::Status();
}

}  // namespace convert
