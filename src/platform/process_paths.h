#pragma once

#include <filesystem>
#include <optional>

namespace qm::platform {

// The folder holding the running executable, when the system can tell.
std::optional<std::filesystem::path> executable_folder();

}  // namespace qm::platform
