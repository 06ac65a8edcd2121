#include "shell/window_state.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/known_folders.h"
#include "shell/app_config.h"
#include "util/atomic_file.h"

namespace qm::shell {
namespace {

constexpr const char* kGroup = "Window";
constexpr const char* kWidthKey = "width";
constexpr const char* kHeightKey = "height";
constexpr const char* kMaximizedKey = "maximized";

// A kept state is a few lines; anything larger is not one.
constexpr std::size_t kLargestStateFile = 4096;

// Larger than any screen today, and small enough that GTK and the X server
// still take it.
constexpr int kLargestSide = 16384;

// At most kLargestStateFile + 1 bytes of a regular file, so that one that
// is too large is found so even when it grows while being read. Opened
// without blocking: a pipe put at the path would otherwise wait for a writer.
std::optional<std::string> read_small_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    text.emplace();
    char buffer[1024];
    while (text && text->size() <= kLargestStateFile) {
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) text.reset();
      if (got <= 0) break;
      text->append(buffer, static_cast<std::size_t>(got));
    }
    if (text && text->size() > kLargestStateFile) text.reset();
  }
  ::close(fd);
  return text;
}

std::optional<WindowState> parse_state(const std::string& text) {
  g_autoptr(GKeyFile) file = g_key_file_new();
  if (!g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
    return std::nullopt;
  }
  g_autoptr(GError) width_error = nullptr;
  g_autoptr(GError) height_error = nullptr;
  g_autoptr(GError) maximized_error = nullptr;
  WindowState state;
  state.width = g_key_file_get_integer(file, kGroup, kWidthKey, &width_error);
  state.height = g_key_file_get_integer(file, kGroup, kHeightKey, &height_error);
  bool maximized = g_key_file_get_boolean(file, kGroup, kMaximizedKey, &maximized_error);
  if (width_error || height_error || maximized_error) return std::nullopt;
  state.shape = maximized ? WindowState::Shape::Maximized : WindowState::Shape::Normal;
  return state;
}

int within(int value, int least, int most) {
  return std::clamp(value, least, std::max(least, most));
}

}  // namespace

WindowState default_window_state() {
  return {kInitialWidth, kInitialHeight, WindowState::Shape::Normal};
}

WindowState within_bounds(WindowState state, std::optional<ScreenRoom> room) {
  int widest = room ? std::min(room->width, kLargestSide) : kLargestSide;
  int tallest = room ? std::min(room->height, kLargestSide) : kLargestSide;
  state.width = within(state.width, kMinimumWidth, widest);
  state.height = within(state.height, kMinimumHeight, tallest);
  return state;
}

std::filesystem::path window_state_path() {
  return platform::application_data_folder() / "Quillmarch" / "window-state.ini";
}

WindowState read_window_state(const std::filesystem::path& path) {
  auto text = read_small_file(path);
  if (!text) return default_window_state();
  return parse_state(*text).value_or(default_window_state());
}

Result<void> write_window_state(const std::filesystem::path& path, const WindowState& state) {
  g_autoptr(GKeyFile) file = g_key_file_new();
  g_key_file_set_integer(file, kGroup, kWidthKey, state.width);
  g_key_file_set_integer(file, kGroup, kHeightKey, state.height);
  g_key_file_set_boolean(file, kGroup, kMaximizedKey, state.shape == WindowState::Shape::Maximized);
  gsize length = 0;
  g_autofree char* text = g_key_file_to_data(file, &length, nullptr);
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  return replace_file_atomically(path, std::string_view(text, length));
}

}  // namespace qm::shell
