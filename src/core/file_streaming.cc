#include "core/file_streaming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

bool Reservation::Reserve(int fd, std::uint64_t offset, std::size_t size,
                          std::uint64_t front, bool carries_front_on) {
  const std::uint64_t end = offset + size;
  if (end <= reserved_ || front < after_ || !carries_front_on) return true;
  const std::uint64_t from = std::max(reserved_, offset);
  const std::uint64_t length = std::max(stretch_, end - from);
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                  static_cast<off_t>(length)) != 0) {
    return false;
  }
  // What is reserved runs on from reserved_from_ without a gap.
  if (from != reserved_ || reserved_ == 0) reserved_from_ = from;
  reserved_ = from + length;
  return true;
}

void Reservation::GiveBack(int fd) {
  if (reserved_ == 0) return;
  struct stat st;
  // Should either call fail, the blocks stay with the file until it is
  // next cut or removed; what the file holds is the same either way.
  if (::fstat(fd, &st) == 0 &&
      reserved_ > static_cast<std::uint64_t>(st.st_size)) {
    (void)::ftruncate(fd, st.st_size);
  }
  reserved_ = 0;
}

}  // namespace core
