#include "state/output_root.h"

#include <filesystem>

#include "platform/known_folders.h"

namespace qm::state {
std::string effective_output_root(const State& state) {
  if (state.output_root) return *state.output_root;
  return (platform::documents_folder() / "Quillmarch").string();
}

void create_folder_quietly(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
}

}  // namespace qm::state
