/*
 * Hands paths to the desktop, either to open them or to show them in a file manager. Each path is
 * checked for NUL characters and for being absolute before the desktop sees it, and failures come
 * back as text starting with what could not be done. Revealing asks the file manager over D-Bus
 * first and launches the folder when that gives no answer.
 */
#include "shell/desktop_opener.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "util/os_error.h"

namespace qm::shell {
namespace {

constexpr const char* kCannotOpen = "Could not open it: ";
constexpr const char* kCannotShow = "Could not show it: ";

// A path the desktop can be given: the file system would read a NUL as the
// end of the path, and the desktop resolves nothing against our folder.
Result<void> whole_absolute_path(const std::string& path) {
  if (path.find('\0') != std::string::npos) return fail("the path holds a NUL character.");
  if (!std::filesystem::path(path).is_absolute()) return fail("the path is not absolute.");
  return {};
}

std::string file_uri(const std::string& path) {
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  return uri ? uri : "";
}

Result<void> launch(const std::string& path, const char* failure) {
  std::string uri = file_uri(path);
  if (uri.empty()) return fail(std::string(failure) + "the path is not absolute.");
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    return fail(std::string(failure) + (error ? error->message : "unknown error"));
  }
  return {};
}

// Asks the file manager to show the item selected; false when none answers.
bool file_manager_shows(const std::string& path) {
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  std::string uri = file_uri(path);
  const char* items[] = {uri.c_str(), nullptr};
  // Blocks the calling thread for up to 3000 ms. A timeout or an error reply both give null, and
  // so lead to the fallback.
  g_autoptr(GVariant) answer = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
  return answer != nullptr;
}

}  // namespace

Result<void> open_with_default_application(const std::string& path) {
  if (auto whole = whole_absolute_path(path); !whole) return fail(kCannotOpen + whole.error());
  return launch(path, kCannotOpen);
}

Result<std::string> folder_showing(const std::string& path) {
  if (auto whole = whole_absolute_path(path); !whole) return fail(kCannotShow + whole.error());
  struct stat info {};
  // stat follows symbolic links, so a link to a folder counts as a folder.
  if (::stat(path.c_str(), &info) != 0) return fail(kCannotShow + os_error_text(errno));
  if (S_ISDIR(info.st_mode)) return path;
  if (!S_ISREG(info.st_mode)) return fail(std::string(kCannotShow) + "it is not a file or folder.");
  return std::filesystem::path(path).parent_path().string();
}

Result<void> reveal_in_file_manager(const std::string& path) {
  // Resolved before the file manager is asked, so a missing path fails here. The error already
  // carries its prefix and is passed on unchanged.
  auto folder = folder_showing(path);
  if (!folder) return fail(folder.error());
  if (file_manager_shows(path)) return {};
  return launch(*folder, kCannotShow);
}

}  // namespace qm::shell
