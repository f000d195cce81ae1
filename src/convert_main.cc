// affilnet-convert: turns Scopus, OpenAlex and Web of Science exports, in
// any mix and with overlaps, into one de-duplicated data.txt in the tagged
// layout that affilnet reads.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "convert/program.h"

namespace {

// A standard descriptor that the caller left closed is opened on
// /dev/null, so that no file the program opens takes its number and
// receives what is meant for standard output or error.
void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardDescriptors();
  std::vector<std::string> args(argv + 1, argv + argc);
  return convert::RunConvert(args, stdout, stderr);
}
