#include "state/state_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "util/os_error.h"
#include "util/unicode.h"

namespace qm::state {
namespace {

// A change holds the lock for one read and one write of a small file; ten
// seconds is far beyond that, yet short enough for a caller to be told.
constexpr auto kLockWait = std::chrono::seconds(10);
constexpr auto kLongestPause = std::chrono::milliseconds(20);

std::string cannot_lock(const std::filesystem::path& path, const std::string& reason) {
  return "Cannot lock the state file " + valid_utf8(path.string()) + ": " + reason;
}

}  // namespace

std::filesystem::path lock_path(const std::filesystem::path& state_path) {
  std::filesystem::path path = state_path;
  path += ".lock";
  return path;
}

Result<StateLock> StateLock::acquire(const std::filesystem::path& state_path) {
  std::error_code ignored;  // a folder that cannot be made fails the open below
  std::filesystem::create_directories(state_path.parent_path(), ignored);

  const auto path = lock_path(state_path);
  // Non-blocking, so that a FIFO put in its place cannot hold the open up.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) return fail(cannot_lock(path, os_error_text(errno)));

  // flock cannot wait with a time limit, so a busy lock is polled with
  // pauses that grow to kLongestPause.
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return StateLock(fd);
    int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return fail(cannot_lock(path, error == EWOULDBLOCK
                                        ? "another copy of Quillmarch has held it for " +
                                              std::to_string(kLockWait.count()) + " seconds"
                                        : os_error_text(error)));
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, kLongestPause);
  }
}

StateLock::StateLock(StateLock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

StateLock::~StateLock() {
  // Closing the only descriptor of the open file releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace qm::state
