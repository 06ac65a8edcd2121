#include "util/file_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "util/file_gate.h"
#include "util/os_error.h"
#include "util/unique_fd.h"

namespace qm {
namespace {

constexpr int kTemporaryNameTries = 100;

int write_all(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

// The kernel checks and renames in one step; file systems that cannot
// (some network ones) get a hard link, which fails on a taken name just the
// same; those without hard links get a check before the rename, which is
// the best they allow.
int rename_without_replacing(const std::filesystem::path& temporary,
                             const std::filesystem::path& path) {
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;

  if (::link(temporary.c_str(), path.c_str()) == 0) {
    ::unlink(temporary.c_str());
    return 0;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;

  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return EEXIST;
  return ::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
}

void sync_folder(const std::filesystem::path& folder) {
  // Behind a gate the app names files, and flushes their folders itself.
  if (file_gate() != nullptr) return;
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Result<StagedFile> StagedFile::write(const std::filesystem::path& folder, std::string_view bytes) {
  if (FileGate* gate = file_gate()) {
    auto given = gate->stage(folder);
    if (!given) return fail(given.error());
    StagedFile staged{given->path};
    UniqueFd fd = std::move(given->fd);
    int error = write_all(fd.get(), bytes);
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    if (error != 0) return fail(os_error_text(error));
    return staged;
  }
  // Created like any new file (0666 less the umask), which mkstemp's 0600
  // would not be; the random part keeps concurrent writers apart.
  std::random_device random;
  std::filesystem::path name;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < kTemporaryNameTries; ++attempt) {
    name = folder / (std::string(kStagedFilePrefix) + std::to_string(random()));
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return fail(os_error_text(errno));
  }
  if (fd < 0) return fail(os_error_text(EEXIST));
  // From here the temporary is owned: any failure below removes it.
  StagedFile staged{name};

  int error = write_all(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return fail(os_error_text(error));
  return staged;
}

StagedFile::StagedFile(StagedFile&& other) noexcept : temporary_(std::move(other.temporary_)) {
  other.temporary_.clear();
}

StagedFile::~StagedFile() {
  if (temporary_.empty()) return;
  if (FileGate* gate = file_gate()) {
    gate->discard(temporary_);
  } else {
    ::unlink(temporary_.c_str());
  }
}

Result<StagedFile::Placement> StagedFile::place(const std::filesystem::path& path) {
  FileGate* gate = file_gate();
  int error = gate ? gate->place(temporary_, path, FileGate::Naming::KeepExisting)
                   : rename_without_replacing(temporary_, path);
  if (error == EEXIST) return Placement::NameTaken;
  if (error != 0) return fail(os_error_text(error));
  temporary_.clear();
  sync_folder(path.parent_path());
  return Placement::Placed;
}

}  // namespace qm
