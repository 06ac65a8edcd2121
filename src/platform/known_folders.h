#pragma once

#include <filesystem>

namespace qm::platform {

// $TMPDIR, else /tmp.
std::filesystem::path temporary_folder();

// The roaming application-data folder: $XDG_CONFIG_HOME, else ~/.config;
// the temporary folder when neither can be determined.
std::filesystem::path application_data_folder();

// The user's documents folder from xdg-user-dirs, else ~/Documents when it
// exists, else the home folder, else the temporary folder.
std::filesystem::path documents_folder();

}  // namespace qm::platform
