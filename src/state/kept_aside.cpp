#include "state/kept_aside.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "util/os_error.h"
#include "util/unicode.h"

namespace qm::state {
namespace {

// Far more damaged copies than anyone keeps; past it the change fails
// instead of searching on or replacing one.
constexpr unsigned kKeptCopyLimit = 1000;

// Renames without ever replacing the target. File systems without
// RENAME_NOREPLACE get a check first, which is enough under the state lock.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  std::error_code error;
  if (std::filesystem::symlink_status(to, error).type() != std::filesystem::file_type::not_found) {
    return EEXIST;
  }
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string cannot_keep(const std::filesystem::path& path, const std::string& reason) {
  return "Cannot keep the unusable state file " + valid_utf8(path.string()) + " aside: " + reason;
}

}  // namespace

std::filesystem::path kept_copy_path(const std::filesystem::path& path, unsigned n) {
  std::filesystem::path copy = path;
  copy += n == 0 ? ".bad" : ".bad." + std::to_string(n);
  return copy;
}

Result<std::optional<std::filesystem::path>> keep_aside(const std::filesystem::path& path) {
  for (unsigned n = 0; n < kKeptCopyLimit; ++n) {
    auto copy = kept_copy_path(path, n);
    int error = rename_no_replace(path, copy);
    if (error == 0) return std::optional{std::move(copy)};
    if (error == ENOENT) return std::optional<std::filesystem::path>{};  // already gone
    if (error != EEXIST && error != ENOTEMPTY) return fail(cannot_keep(path, os_error_text(error)));
  }
  return fail(cannot_keep(path, std::to_string(kKeptCopyLimit) + " kept copies exist already"));
}

}  // namespace qm::state
