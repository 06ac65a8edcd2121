/*
 * Replaces a file by writing a temporary, flushing it and renaming it over the target.
 * replace_file_atomically goes through the FileGate when one is in force; otherwise it shares the
 * direct path of replace_own_file_atomically. The flush has to come before the rename, or a crash
 * could leave the target's name on incomplete content.
 */
#include "util/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/file_gate.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace qm {
namespace {

// write may take fewer bytes than offered, so the loop resumes at `done`: if 4 of 10 bytes are
// taken, the next call offers the other 6. A call interrupted by a signal is repeated.
bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Behind a gate the app makes the temporary and names it.
Result<void> replace_through(FileGate& gate, const std::filesystem::path& path,
                             std::string_view bytes) {
  auto failure = [&](int error) {
    return fail("Cannot write " + valid_utf8(path.string()) + ": " + os_error_text(error));
  };
  auto staged = gate.stage(path.parent_path());
  if (!staged) return fail("Cannot write " + valid_utf8(path.string()) + ": " + staged.error());
  if (!write_all(staged->fd.get(), bytes) || ::fsync(staged->fd.get()) != 0) {
    // Saved before discard, which may make calls that change errno.
    int error = errno;
    gate.discard(staged->path);
    return failure(error);
  }
  if (int error = gate.place(staged->path, path, FileGate::Naming::Replace); error != 0) {
    gate.discard(staged->path);
    return failure(error);
  }
  return {};
}

}  // namespace

std::string temporary_prefix(const std::filesystem::path& path) {
  return path.filename().string() + ".tmp.";
}

Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  if (FileGate* gate = file_gate()) return replace_through(*gate, path, bytes);
  return replace_own_file_atomically(path, bytes);
}

Result<void> replace_own_file_atomically(const std::filesystem::path& path,
                                         std::string_view bytes) {
  auto failure = [&](int error) {
    return fail("Cannot write " + valid_utf8(path.string()) + ": " + os_error_text(error));
  };
  std::string temporary = (path.parent_path() / (temporary_prefix(path) + "XXXXXX")).string();
  if (path.parent_path().empty()) temporary = temporary_prefix(path) + "XXXXXX";
  // mkstemp fills in the six X's within `temporary`, which from then on holds the real name. It
  // creates the file with mode 0600, and the rename carries that mode to the target.
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return failure(errno);

  int error = 0;
  // `error` keeps the first failure, and the rename runs only if writing, flushing and closing all
  // succeeded.
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return failure(error);
  }
  // Make the rename itself durable.
  auto folder_path = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  int folder = ::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure here is not reported, because the new content is already in place under its name.
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

}  // namespace qm
