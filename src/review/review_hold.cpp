/*
 * Takes a lock on a file beside the default one without waiting, and keeps the descriptor open,
 * since closing it gives the lock up. Only a lock held elsewhere answers false; any other failure
 * lets this copy go on.
 */
#include "review/review_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qm::review {

ReviewHold::~ReviewHold() {
  if (fd_ >= 0) ::close(fd_);
}

bool ReviewHold::keeps(const std::filesystem::path& default_file) {
  // Opening the file again would run into this object's own lock.
  if (fd_ >= 0) return true;
  std::error_code ignored;
  std::filesystem::create_directories(default_file.parent_path(), ignored);
  auto lock = default_file;
  lock += ".in-use";
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    return !taken;
  }
  fd_ = fd;
  return true;
}

}  // namespace qm::review
