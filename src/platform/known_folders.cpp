/*
 * Works out the user's folders from environment variables and the xdg-user-dirs settings, trying
 * each source in turn and falling back to the next. The lookup of the documents folder builds on
 * the others: it searches for user-dirs.dirs in the application-data folder and ends at the
 * temporary folder when HOME is unusable.
 */
#include "platform/known_folders.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace qm::platform {
namespace {

// A relative value counts as unset, just as an empty one does.
std::optional<std::filesystem::path> absolute_from_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0' || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a quoted absolute path or one
// starting with "$HOME/". Pointing at the home folder itself means unset.
std::optional<std::filesystem::path> xdg_documents(const std::filesystem::path& config,
                                                   const std::filesystem::path& home) {
  // If the file cannot be opened, the first getline fails and the answer is the same as for a
  // missing entry.
  std::ifstream file(config / "user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(file, line)) {
    if (!line.starts_with(key) || !line.ends_with("\"")) continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    std::filesystem::path folder;
    if (value.starts_with("$HOME/")) {
      folder = home / value.substr(6);
    } else if (value.starts_with("/")) {
      folder = value;
    } else {
      // The first matching line decides: a value of another form ends the search.
      return std::nullopt;
    }
    if (folder.lexically_normal() == home.lexically_normal()) return std::nullopt;
    return folder;
  }
  return std::nullopt;
}

}  // namespace

std::filesystem::path temporary_folder() {
  return absolute_from_env("TMPDIR").value_or(std::filesystem::path("/tmp"));
}

std::filesystem::path application_data_folder() {
  if (auto config = absolute_from_env("XDG_CONFIG_HOME")) return *config;
  if (auto home = absolute_from_env("HOME")) return *home / ".config";
  return temporary_folder();
}

std::filesystem::path documents_folder() {
  auto home = absolute_from_env("HOME");
  if (!home) return temporary_folder();
  if (auto documents = xdg_documents(application_data_folder(), *home)) return *documents;
  // With an error code passed in, a failed check counts as no such folder instead of throwing.
  std::error_code error;
  if (std::filesystem::is_directory(*home / "Documents", error)) return *home / "Documents";
  return *home;
}

}  // namespace qm::platform
