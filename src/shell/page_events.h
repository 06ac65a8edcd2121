#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include "util/json.h"

namespace qm::shell {

// Delivers an event with a JSON payload to the page's subscribers now. Main
// thread only, with a live view.
void deliver_page_event(WebKitWebView* view, std::string_view name, const Json& payload);

// Tells the page that the window is closing (its "window-closing" event)
// and calls `done` on the main thread once the page has finished what it
// does then, saving its review, or could not be told. Main thread only,
// with a live view; `done` may come after the view has gone, never before
// the page's saves have been answered.
void tell_page_closing(WebKitWebView* view, std::function<void()> done);

// The page's events as the commands send them: from any thread, delivered
// on the main thread, and only while the page is open. Closing it, on the
// main thread before the view goes away, drops every event still on its way
// and every later one, so work that outlives the window (a production being
// stopped) never reaches a dead view. Held by shared pointer: the events on
// their way keep it alive.
class PageEvents : public std::enable_shared_from_this<PageEvents> {
 public:
  static std::shared_ptr<PageEvents> create() {
    return std::shared_ptr<PageEvents>(new PageEvents());
  }

  // The view the events go to, once it exists. Main thread only.
  void open(WebKitWebView* view) { view_ = view; }
  // No event reaches the view any more. Main thread only.
  void close() { view_ = nullptr; }

  // From any thread.
  void send(std::string_view name, const Json& payload);

 private:
  PageEvents() = default;

  std::atomic<WebKitWebView*> view_ = nullptr;
};

}  // namespace qm::shell
