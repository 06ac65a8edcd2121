#include "state/output_root.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/known_folders.h"
#include "util/unicode.h"

namespace qm::state {

std::string effective_output_root(const State& state) {
  if (state.output_root) return *state.output_root;
  return (platform::documents_folder() / "Quillmarch").string();
}

void create_folder_quietly(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
}

Result<void> check_output_folder(std::string_view folder) {
  if (folder.find('\0') != std::string_view::npos) {
    return fail("the output folder holds a NUL character (U+0000)");
  }
  if (!std::filesystem::path(folder).is_absolute()) {
    return fail("the output folder must be an absolute path: " + valid_utf8(folder));
  }
  return {};
}

Result<void> check_output_folder_on_disk(std::string_view folder) {
  if (auto valid = check_output_folder(folder); !valid) return valid;
  // Each existing step of the path must be a folder (links followed): a
  // regular file on the way makes the lookup fail with ENOTDIR.
  struct stat info {};
  std::string path(folder);
  if (::stat(path.c_str(), &info) == 0 ? S_ISDIR(info.st_mode) : errno != ENOTDIR) return {};
  return fail("the output folder is not a folder: " + valid_utf8(folder));
}

}  // namespace qm::state
