#include "state/output_root.h"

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

}  // namespace qm::state
