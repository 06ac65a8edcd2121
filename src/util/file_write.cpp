#include "util/file_write.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "util/os_error.h"

namespace qm {

Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  auto failed = [fd] {
    int error = errno;
    ::close(fd);
    return fail(os_error_text(error));
  };
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return failed();
    }
    done += static_cast<std::size_t>(written);
  }
  if (::fsync(fd) != 0) return failed();
  if (::close(fd) != 0) return fail(os_error_text(errno));
  return {};
}

}  // namespace qm
