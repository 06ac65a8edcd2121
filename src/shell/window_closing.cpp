#include "shell/window_closing.h"

#include <glib-unix.h>

#include <csignal>

#include "shell/callback_guard.h"

namespace qm::shell {
namespace {

// How often closing looks whether the commands still running have answered.
constexpr guint kWaitIntervalMs = 50;

void remove_source(guint& source) {
  if (source != 0) g_source_remove(source);
  source = 0;
}

}  // namespace

WindowClosing::WindowClosing(GtkWindow* window, WebKitWebView* view, IpcBridge& bridge,
                             PageEvents& events, std::stop_source stop)
    : window_(window),
      bridge_(bridge),
      events_(events),
      stop_(std::move(stop)),
      terminate_source_(g_unix_signal_add(SIGTERM, &on_terminate, this)),
      interrupt_source_(g_unix_signal_add(SIGINT, &on_terminate, this)),
      delete_(window, "delete-event", G_CALLBACK(&on_delete), this),
      view_close_(view, "close", G_CALLBACK(&on_view_close), this),
      destroy_(window, "destroy", G_CALLBACK(&on_destroy), this) {}

WindowClosing::~WindowClosing() {
  remove_source(terminate_source_);
  remove_source(interrupt_source_);
  remove_source(wait_source_);
}

gboolean WindowClosing::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  guard_callback("Closing the window", [self] { static_cast<WindowClosing*>(self)->request(); });
  // Closing destroys the window itself once the work still running is done.
  return TRUE;
}

void WindowClosing::on_view_close(WebKitWebView*, gpointer self) {
  guard_callback("Closing the window", [self] { static_cast<WindowClosing*>(self)->request(); });
}

gboolean WindowClosing::on_terminate(gpointer self) {
  guard_callback("Ending on a signal", [self] { static_cast<WindowClosing*>(self)->request(); });
  return G_SOURCE_CONTINUE;
}

void WindowClosing::on_destroy(GtkWidget*, gpointer self) {
  guard_callback("Destroying the window", [self] {
    auto* closing = static_cast<WindowClosing*>(self);
    if (closing->destroying_) return;
    // Destroyed by someone else: the view is going now, so nothing can wait.
    closing->destroying_ = true;
    closing->let_go();
    closing->finish();
  });
}

gboolean WindowClosing::on_wait(gpointer self) {
  auto* closing = static_cast<WindowClosing*>(self);
  bool done = guard_callback("Waiting to close", [closing] { return closing->waited_enough(); });
  if (!done) return G_SOURCE_CONTINUE;
  closing->wait_source_ = 0;
  guard_callback("Closing the window", [closing] { closing->finish(); });
  return G_SOURCE_REMOVE;
}

void WindowClosing::request() {
  if (deadline_) return;
  deadline_ = std::chrono::steady_clock::now() + kClosingGrace;
  let_go();
  gtk_widget_hide(GTK_WIDGET(window_));
  wait_source_ = g_timeout_add(kWaitIntervalMs, &on_wait, this);
}

// Tells everything still working for the window that it is going.
void WindowClosing::let_go() {
  stop_.request_stop();
  events_.close();
  bridge_.refuse_calls();
}

bool WindowClosing::waited_enough() const {
  return bridge_.calls_running() == 0 || std::chrono::steady_clock::now() >= *deadline_;
}

void WindowClosing::finish() {
  remove_source(wait_source_);
  calls_abandoned_ = bridge_.calls_running() > 0;
  if (!destroying_) {
    destroying_ = true;
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

}  // namespace qm::shell
