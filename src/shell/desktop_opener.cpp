#include "shell/desktop_opener.h"

#include <gio/gio.h>

#include <filesystem>

namespace qm::shell {
namespace {

Result<void> launch_uri(const std::string& uri) {
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    return fail(std::string("Could not open it: ") + (error ? error->message : "unknown error"));
  }
  return {};
}

std::string file_uri(const std::string& path) {
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  return uri ? uri : "";
}

}  // namespace

Result<void> open_with_default_application(const std::string& path) {
  std::string uri = file_uri(path);
  if (uri.empty()) return fail("Could not open it: the path is not absolute.");
  return launch_uri(uri);
}

Result<void> reveal_in_file_manager(const std::string& path) {
  std::string uri = file_uri(path);
  if (uri.empty()) return fail("Could not show it: the path is not absolute.");
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus != nullptr) {
    const char* items[] = {uri.c_str(), nullptr};
    g_autoptr(GVariant) answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    if (answer != nullptr) return {};
  }
  std::string folder = std::filesystem::path(path).parent_path().string();
  return launch_uri(file_uri(folder.empty() ? path : folder));
}

}  // namespace qm::shell
