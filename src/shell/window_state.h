#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace qm::shell {

// The window's size and whether it is maximised, kept across runs. The size
// is the one the window has when it is not maximised, so that leaving the
// maximised state after a restart goes back to it.
struct WindowState {
  int width = 0;
  int height = 0;
  enum class Shape { Normal, Maximized } shape = Shape::Normal;

  bool operator==(const WindowState&) const = default;
};

// The size a window opens at when nothing usable is kept.
WindowState default_window_state();

// The room a window has on its screen, when the screen can say.
struct ScreenRoom {
  int width = 0;
  int height = 0;
};

// `state` brought within sane bounds: never below the window's minimum
// size, never above the largest size a window may have, and no larger than
// `room` when there is one.
WindowState within_bounds(WindowState state, std::optional<ScreenRoom> room);

// "<application data>/Quillmarch/window-state.ini".
std::filesystem::path window_state_path();

// The kept state, or the default one when the file is missing, is not a
// small regular file, or does not hold a whole state. Special files are
// never opened for reading in a way that could block. Sizes are not yet
// bounded: that needs the screen.
WindowState read_window_state(const std::filesystem::path& path);

// Writes the state as a key file, replacing the old one atomically and
// creating its folder when needed.
Result<void> write_window_state(const std::filesystem::path& path, const WindowState& state);

}  // namespace qm::shell
