#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "util/unique_fd.h"

namespace qm::engine {

// Wakes a thread that waits in poll() on fd(). A wake that comes before the
// wait is kept until drain(), so none is lost between a check and the wait.
class Waker {
 public:
  Waker() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  int fd() const { return fd_.get(); }

  void wake() const {
    std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(fd_.get(), &one, sizeof one);
  }

  void drain() const {
    std::uint64_t count = 0;
    [[maybe_unused]] auto ignored = ::read(fd_.get(), &count, sizeof count);
  }

 private:
  UniqueFd fd_;
};

}  // namespace qm::engine
