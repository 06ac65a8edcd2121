/*
 * Locates the running program through the /proc/self/exe link: the link's target gives its file
 * and folder, while the link itself is what starts the program again.
 */
#include "platform/process_paths.h"

#include <system_error>

namespace qm::platform {

std::optional<std::filesystem::path> executable_path() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || exe.empty()) return std::nullopt;
  return exe;
}

std::filesystem::path own_program() {
  return "/proc/self/exe";
}

std::optional<std::filesystem::path> executable_folder() {
  auto exe = executable_path();
  if (!exe || !exe->has_parent_path()) return std::nullopt;
  return exe->parent_path();
}

}  // namespace qm::platform
