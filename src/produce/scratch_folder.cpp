#include "produce/scratch_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <system_error>
#include <utility>

#include "produce/incomplete_marker.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kScratchPrefix = ".pages-";
// A scratch folder is made under this name, locked, and only then given its
// own: a folder of the scratch name is always locked while its owner lives.
constexpr std::string_view kUnlockedPrefix = ".new-pages-";
// Longer than any gap between making a folder and renaming it.
constexpr auto kYoungestSwept = std::chrono::minutes(1);

UniqueFd open_folder(const fs::path& path) {
  return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
}

bool is_young(const fs::path& path) {
  std::error_code error;
  auto written = fs::last_write_time(path, error);
  if (error) return true;
  return fs::file_time_type::clock::now() - written < kYoungestSwept;
}

// Removes the scratch folder when no production holds its lock.
void sweep_one(const fs::path& path) {
  UniqueFd folder = open_folder(path);
  if (!folder || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) return;
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// A folder a kill left before it was renamed holds nothing yet.
void sweep_unlocked(const fs::path& path) {
  if (!is_young(path)) ::rmdir(path.c_str());
}

}  // namespace

Result<ScratchFolder> ScratchFolder::create(const fs::path& inside) {
  std::string made = (inside / (std::string(kUnlockedPrefix) + "XXXXXX")).string();
  auto cannot = [&] {
    return fail("Cannot create a folder in " + valid_utf8(inside.string()) + ": " +
                os_error_text(errno));
  };
  if (::mkdtemp(made.data()) == nullptr) return cannot();
  fs::path path = inside / (std::string(kScratchPrefix) +
                            made.substr(made.size() - std::string_view("XXXXXX").size()));
  UniqueFd lock = open_folder(made);
  if (!lock || ::flock(lock.get(), LOCK_EX) != 0 ||
      ::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    auto failed = cannot();
    ::rmdir(made.c_str());
    return failed;
  }
  return ScratchFolder(std::move(path), std::move(lock));
}

ScratchFolder::ScratchFolder(fs::path path, UniqueFd lock)
    : path_(std::move(path)), lock_(std::move(lock)) {}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), lock_(std::move(other.lock_)) {}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

void sweep_abandoned_scratch(const fs::path& output_root) {
  std::error_code error;
  for (const auto& production : fs::directory_iterator(output_root, error)) {
    std::error_code kind_error;
    if (!production.is_directory(kind_error) || production.is_symlink(kind_error)) continue;
    // Only an unfinished production can have left batches behind, and it
    // says so; finished ones, however many files they hold, are not listed.
    if (!fs::exists(production.path() / kIncompleteMarkerName, kind_error)) continue;
    std::error_code inner_error;
    for (const auto& entry : fs::directory_iterator(production.path(), inner_error)) {
      std::string name = entry.path().filename().string();
      if (!name.starts_with(kScratchPrefix) && !name.starts_with(kUnlockedPrefix)) continue;
      if (entry.is_symlink(kind_error) || !entry.is_directory(kind_error)) continue;
      if (name.starts_with(kScratchPrefix)) {
        sweep_one(entry.path());
      } else {
        sweep_unlocked(entry.path());
      }
    }
  }
}

}  // namespace qm::produce
