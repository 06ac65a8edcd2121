#pragma once

#include <filesystem>
#include <optional>

namespace qm::platform {

// The running executable's own file, when the system can tell.
std::optional<std::filesystem::path> executable_path();

// A path that starts this very program again, also once its file has been
// replaced or removed (an upgrade while it runs), so that processes it
// starts from itself always speak its own version of their protocol.
std::filesystem::path own_program();

// The folder holding the running executable, when the system can tell.
std::optional<std::filesystem::path> executable_folder();

}  // namespace qm::platform
