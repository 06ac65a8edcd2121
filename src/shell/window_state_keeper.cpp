#include "shell/window_state_keeper.h"

#include <iostream>

#include "shell/callback_guard.h"

namespace qm::shell {
namespace {

// How long the size must stay still before it is written.
constexpr guint kQuietMs = 500;

// States in which the window's size is the screen's or the desktop's
// choice, not the user's: kept as they are, without their size.
constexpr int kSizeNotChosen =
    GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED;

std::optional<ScreenRoom> screen_room() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return ScreenRoom{area.width, area.height};
}

}  // namespace

WindowStateKeeper::WindowStateKeeper(GtkWindow* window, std::filesystem::path file)
    : window_(window),
      file_(std::move(file)),
      state_(within_bounds(read_window_state(file_), screen_room())),
      size_allocate_(window, "size-allocate", G_CALLBACK(&on_size_allocate), this),
      window_state_(window, "window-state-event", G_CALLBACK(&on_window_state), this),
      destroy_(window, "destroy", G_CALLBACK(&on_destroy), this) {
  gtk_window_set_default_size(window_, state_.width, state_.height);
  if (state_.shape == WindowState::Shape::Maximized) {
    // Until the desktop confirms it, allocations are of the maximised
    // window, whose size is not the one to keep.
    shown_state_ = GDK_WINDOW_STATE_MAXIMIZED;
    gtk_window_maximize(window_);
  }
}

WindowStateKeeper::~WindowStateKeeper() {
  keep();
}

void WindowStateKeeper::on_size_allocate(GtkWidget* window, GdkRectangle*, gpointer self) {
  // A hidden window is allocated on its way out, at no size of the user's.
  if (!gtk_widget_get_visible(window)) return;
  guard_callback("Following the window's size",
                 [self] { static_cast<WindowStateKeeper*>(self)->follow_size(); });
}

gboolean WindowStateKeeper::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  guard_callback("Following the window's state", [event, self] {
    auto* keeper = static_cast<WindowStateKeeper*>(self);
    // A window being hidden or closed loses its states on the way; what it
    // had while shown is what the next run should get.
    if (event->new_window_state & GDK_WINDOW_STATE_WITHDRAWN) return;
    keeper->shown_state_ = event->new_window_state;
    keeper->state_.shape = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED
                               ? WindowState::Shape::Maximized
                               : WindowState::Shape::Normal;
    keeper->changed();
  });
  return FALSE;
}

void WindowStateKeeper::on_destroy(GtkWidget*, gpointer self) {
  guard_callback("Keeping the window's state",
                 [self] { static_cast<WindowStateKeeper*>(self)->keep(); });
}

gboolean WindowStateKeeper::on_quiet(gpointer self) {
  auto* keeper = static_cast<WindowStateKeeper*>(self);
  keeper->quiet_source_ = 0;
  guard_callback("Keeping the window's state", [keeper] { keeper->keep(); });
  return G_SOURCE_REMOVE;
}

void WindowStateKeeper::follow_size() {
  if (shown_state_ & kSizeNotChosen) return;
  gtk_window_get_size(window_, &state_.width, &state_.height);
  changed();
}

void WindowStateKeeper::changed() {
  if (kept_ == state_) return;
  if (quiet_source_ != 0) g_source_remove(quiet_source_);
  quiet_source_ = g_timeout_add(kQuietMs, &on_quiet, this);
}

void WindowStateKeeper::keep() {
  if (quiet_source_ != 0) g_source_remove(quiet_source_);
  quiet_source_ = 0;
  if (kept_ == state_) return;
  // Losing the size is no reason to disturb the user: the next run opens at
  // the default size.
  if (auto written = write_window_state(file_, state_); !written) {
    std::cerr << "Quillmarch: the window's size was not kept: " << written.error() << "\n";
  }
  kept_ = state_;
}

}  // namespace qm::shell
