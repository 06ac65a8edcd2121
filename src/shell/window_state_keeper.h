#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <optional>

#include "shell/signal_connection.h"
#include "shell/window_state.h"

namespace qm::shell {

// Gives the window the size and maximised state kept from the last run
// before it is first shown, follows both while it is open, and keeps them
// a moment after they stop changing (a resize by dragging changes the size
// many times a second) and again as the window goes, so neither a kill nor
// a close loses them.
class WindowStateKeeper {
 public:
  WindowStateKeeper(GtkWindow* window, std::filesystem::path file);
  ~WindowStateKeeper();
  WindowStateKeeper(const WindowStateKeeper&) = delete;
  WindowStateKeeper& operator=(const WindowStateKeeper&) = delete;

 private:
  static void on_size_allocate(GtkWidget*, GdkRectangle*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_quiet(gpointer self);

  void follow_size();
  void changed();
  void keep();

  GtkWindow* window_;
  std::filesystem::path file_;
  WindowState state_;
  std::optional<WindowState> kept_;  // what the file holds, once written
  GdkWindowState shown_state_ = static_cast<GdkWindowState>(0);
  guint quiet_source_ = 0;
  SignalConnection size_allocate_;
  SignalConnection window_state_;
  SignalConnection destroy_;
};

}  // namespace qm::shell
