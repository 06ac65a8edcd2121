/*
 * Takes the window from a request to close to its destruction, as a state machine around stage_
 * driven by the GTK main loop. Signals and handlers funnel into request(), which either asks first
 * or goes to close(). From there page_saved() or the deadline leads to let_go(), and the on_wait()
 * timer polls until finish() may destroy the window. The stage only moves forward, except that a
 * refused question returns it to Open.
 */
#include "shell/window_closing.h"

#include <glib-unix.h>

#include <csignal>
#include <string_view>

#include "shell/callback_guard.h"

namespace qm::shell {
namespace {

// How often closing looks whether what it waits for has happened.
constexpr guint kWaitIntervalMs = 50;

// The command whose work closing the window would throw away.
constexpr std::string_view kProduceCommand = "produce";

// Zero stands for no source, so calling this again for the same field does nothing.
void remove_source(guint& source) {
  if (source != 0) g_source_remove(source);
  source = 0;
}

}  // namespace

WindowClosing::WindowClosing(GtkWindow* window, WebKitWebView* view, IpcBridge& bridge,
                             PageEvents& events, std::stop_source stop)
    : window_(window),
      view_(view),
      bridge_(bridge),
      events_(events),
      stop_(std::move(stop)),
      terminate_source_(g_unix_signal_add(SIGTERM, &on_terminate, this)),
      interrupt_source_(g_unix_signal_add(SIGINT, &on_terminate, this)),
      delete_(window, "delete-event", G_CALLBACK(&on_delete), this),
      view_close_(view, "close", G_CALLBACK(&on_view_close), this),
      destroy_(window, "destroy", G_CALLBACK(&on_destroy), this) {}

// Clearing the shared pointer first makes a late answer from the page find nothing to call. The
// signal connections end after this body, with their members.
WindowClosing::~WindowClosing() {
  *alive_ = nullptr;
  question_.reset();
  remove_source(terminate_source_);
  remove_source(interrupt_source_);
  remove_source(wait_source_);
}

gboolean WindowClosing::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  guard_callback("Closing the window",
                 [self] { static_cast<WindowClosing*>(self)->request(Asker::Person); });
  // Closing destroys the window itself once the work still running is done.
  return TRUE;
}

void WindowClosing::on_view_close(WebKitWebView*, gpointer self) {
  guard_callback("Closing the window",
                 [self] { static_cast<WindowClosing*>(self)->request(Asker::System); });
}

gboolean WindowClosing::on_terminate(gpointer self) {
  guard_callback("Ending on a signal",
                 [self] { static_cast<WindowClosing*>(self)->request(Asker::System); });
  // Staying installed keeps a second signal from taking its default action and killing the process
  // while the page is saving; request() ignores the repeat.
  return G_SOURCE_CONTINUE;
}

void WindowClosing::on_destroy(GtkWidget*, gpointer self) {
  guard_callback("Destroying the window", [self] {
    auto* closing = static_cast<WindowClosing*>(self);
    // finish() sets this stage before it destroys the window, so the signal its own destruction
    // raises stops here.
    if (closing->stage_ == Stage::Destroyed) return;
    // Destroyed by someone else: the view is going now, so nothing can wait.
    closing->stage_ = Stage::Destroyed;
    closing->question_.reset();
    closing->let_go();
    closing->finish();
  });
}

gboolean WindowClosing::on_wait(gpointer self) {
  auto* closing = static_cast<WindowClosing*>(self);
  bool done = guard_callback("Waiting to close", [closing] { return closing->waited_enough(); });
  if (!done) return G_SOURCE_CONTINUE;
  // Cleared first because finish() removes any source still recorded, and this one already ends
  // through the return value.
  closing->wait_source_ = 0;
  guard_callback("Closing the window", [closing] { closing->finish(); });
  return G_SOURCE_REMOVE;
}

void WindowClosing::request(Asker asker) {
  switch (stage_) {
    case Stage::Open:
      if (asker == Asker::Person && producing()) return ask();
      return close();
    case Stage::Asking:
      // A repeated attempt brings the open question forward instead of asking a second one.
      if (asker == Asker::Person) return question_->present();
      question_.reset();
      return close();
    case Stage::PageSaving:
    case Stage::Draining:
    case Stage::Destroyed:
      return;  // on its way already
  }
}

bool WindowClosing::producing() const {
  return bridge_.calls_running(kProduceCommand) > 0;
}

void WindowClosing::ask() {
  stage_ = Stage::Asking;
  question_ = std::make_unique<ClosingQuestion>(window_,
                                                [this](ClosingAnswer answer) { answered(answer); });
  // Watched, so that a production ending meanwhile lets the window close.
  if (wait_source_ == 0) wait_source_ = g_timeout_add(kWaitIntervalMs, &on_wait, this);
}

void WindowClosing::answered(ClosingAnswer answer) {
  question_.reset();
  // The timer started by ask() keeps running and goes on to serve close().
  if (answer == ClosingAnswer::StopAndQuit) return close();
  stage_ = Stage::Open;
  remove_source(wait_source_);
}

// The order counts: the bridge is narrowed to review saves before the page is told to save, and
// the deadline is set before the timer can read it.
void WindowClosing::close() {
  stage_ = Stage::PageSaving;
  // One deadline covers both stages: if the page takes 3000 of the 5000 ms to save, running
  // commands have 2000 ms left.
  deadline_ = std::chrono::steady_clock::now() + kClosingGrace;
  stop_.request_stop();
  bridge_.admit(IpcBridge::Admitting::ReviewSaves);
  gtk_widget_hide(GTK_WIDGET(window_));
  tell_page_closing(view_, [alive = std::weak_ptr(alive_)] {
    if (auto closing = alive.lock(); closing && *closing) (*closing)->page_saved();
  });
  if (wait_source_ == 0) wait_source_ = g_timeout_add(kWaitIntervalMs, &on_wait, this);
}

// An answer that comes after the deadline has already moved the stage on changes nothing.
void WindowClosing::page_saved() {
  if (stage_ == Stage::PageSaving) let_go();
}

// Tells everything still working for the window that it is going.
void WindowClosing::let_go() {
  // Called from on_destroy(), the stage is already Destroyed and must not fall back to Draining.
  if (stage_ < Stage::Draining) stage_ = Stage::Draining;
  // Repeats the request made in close(), for a window destroyed without passing through it; a
  // second request has no effect.
  stop_.request_stop();
  events_.close();
  bridge_.admit(IpcBridge::Admitting::None);
}

bool WindowClosing::waited_enough() {
  if (stage_ == Stage::Asking) {
    if (!producing()) {
      // The production the question was about is over: closing goes on as asked.
      question_.reset();
      close();
    }
    return false;
  }
  // The deadline is set here, since close() fills it on leaving Open or Asking. If the page never
  // answers, the first tick at or after 5000 ms calls let_go() and returns true at once, even with
  // calls running.
  const bool late = std::chrono::steady_clock::now() >= *deadline_;
  if (stage_ == Stage::PageSaving && late) let_go();
  return stage_ == Stage::Draining && (bridge_.calls_running() == 0 || late);
}

void WindowClosing::finish() {
  remove_source(wait_source_);
  // Recorded before the window goes, for calls_abandoned() to report after the main loop.
  calls_abandoned_ = bridge_.calls_running() > 0;
  if (stage_ != Stage::Destroyed) {
    stage_ = Stage::Destroyed;
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

}  // namespace qm::shell
