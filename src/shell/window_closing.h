#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>
#include <stop_token>

#include "shell/ipc_bridge.h"
#include "shell/page_events.h"
#include "shell/signal_connection.h"

namespace qm::shell {

// How long closing waits for commands still running to answer. A production
// asked to stop ends at its next page, well within it.
inline constexpr std::chrono::milliseconds kClosingGrace{5000};

// Closes the window in an order in which nothing reaches a dead object.
// A close request (the window's close button, the view asking to close, or
// SIGTERM or SIGINT) asks the running production to stop, switches the
// page's events off, refuses new calls and hides the window. Once every
// command still running has answered to the live view, or the grace time is
// over, the window is destroyed, which ends the application it belongs to.
class WindowClosing {
 public:
  WindowClosing(GtkWindow* window, WebKitWebView* view, IpcBridge& bridge, PageEvents& events,
                std::stop_source stop);
  ~WindowClosing();
  WindowClosing(const WindowClosing&) = delete;
  WindowClosing& operator=(const WindowClosing&) = delete;

  // Whether the window is on its way out.
  bool requested() const { return deadline_.has_value() || destroying_; }

  // After the main loop: whether commands were still running when it ended.
  // Their answers have nowhere to go, and the process must not wait for them.
  bool calls_abandoned() const { return calls_abandoned_; }

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_terminate(gpointer self);
  static gboolean on_wait(gpointer self);

  void request();
  void let_go();
  bool waited_enough() const;
  void finish();

  GtkWindow* window_;
  IpcBridge& bridge_;
  PageEvents& events_;
  std::stop_source stop_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool destroying_ = false;
  bool calls_abandoned_ = false;
  guint terminate_source_ = 0;
  guint interrupt_source_ = 0;
  guint wait_source_ = 0;
  SignalConnection delete_;
  SignalConnection view_close_;
  SignalConnection destroy_;
};

}  // namespace qm::shell
