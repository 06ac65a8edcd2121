#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

#include "shell/closing_question.h"
#include "shell/ipc_bridge.h"
#include "shell/page_events.h"
#include "shell/signal_connection.h"

namespace qm::shell {

// How long closing waits, in all, for the page to save its review and for
// commands still running to answer. A production asked to stop ends at its
// next page, well within it.
inline constexpr std::chrono::milliseconds kClosingGrace{5000};

// Closes the window in an order in which nothing is lost and nothing
// reaches a dead object.
//
// When the user closes the window (its close button, the window manager)
// while a production runs, a question asks first whether to stop it; the
// window stays when the answer is no, and closes as asked if the
// production ends meanwhile. The view asking to close, SIGTERM and SIGINT
// close without asking.
//
// Closing asks the running production to stop, hides the window and tells
// the page, which saves its review: until the page has done so, only its
// saves are served. Then the page's events are switched off and every call
// is refused. Once every command still running has answered to the live
// view, or the grace time is over, the window is destroyed, which ends the
// application it belongs to.
class WindowClosing {
 public:
  WindowClosing(GtkWindow* window, WebKitWebView* view, IpcBridge& bridge, PageEvents& events,
                std::stop_source stop);
  ~WindowClosing();
  WindowClosing(const WindowClosing&) = delete;
  WindowClosing& operator=(const WindowClosing&) = delete;

  // Whether the window is on its way out (not while the question is asked).
  bool requested() const { return stage_ >= Stage::PageSaving; }

  // After the main loop: whether commands were still running when it ended.
  // Their answers have nowhere to go, and the process must not wait for them.
  bool calls_abandoned() const { return calls_abandoned_; }

 private:
  enum class Stage { Open, Asking, PageSaving, Draining, Destroyed };
  // Who asked to close: a person at the window is asked before a production
  // is stopped; the program or the system is not.
  enum class Asker { Person, System };

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_terminate(gpointer self);
  static gboolean on_wait(gpointer self);

  void request(Asker asker);
  bool producing() const;
  void ask();
  void answered(ClosingAnswer answer);
  void close();
  void page_saved();
  void let_go();
  bool waited_enough();
  void finish();

  GtkWindow* window_;
  WebKitWebView* view_;
  IpcBridge& bridge_;
  PageEvents& events_;
  std::stop_source stop_;
  Stage stage_ = Stage::Open;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::unique_ptr<ClosingQuestion> question_;
  bool calls_abandoned_ = false;
  guint terminate_source_ = 0;
  guint interrupt_source_ = 0;
  guint wait_source_ = 0;
  // The page answers after this object may have gone; it looks here first.
  std::shared_ptr<WindowClosing*> alive_ = std::make_shared<WindowClosing*>(this);
  SignalConnection delete_;
  SignalConnection view_close_;
  SignalConnection destroy_;
};

}  // namespace qm::shell
