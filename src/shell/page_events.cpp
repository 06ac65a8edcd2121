#include "shell/page_events.h"

#include <string>

#include "shell/callback_guard.h"
#include "shell/main_thread.h"
#include "shell/page_json.h"

namespace qm::shell {
namespace {

std::string event_script(std::string_view name, const Json& payload) {
  // Both parts go in as JSON literals, so nothing in them can run as script.
  return "window.__quillmarchEvent && window.__quillmarchEvent(" +
         page_json(Json(std::string(name))) + "," + page_json(payload) + ");";
}

void run_script(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// The page answers the closing event with a promise that settles once its
// last save has been answered; the call waits for it.
constexpr const char* kClosingScript =
    "if (window.__quillmarchClosing) await window.__quillmarchClosing(); return null;";

void on_page_closed(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A page that failed to finish has still finished: there is nothing to wait for.
  guard_callback("Closing the page", [&] { (*done)(); });
}

}  // namespace

void tell_page_closing(WebKitWebView* view, std::function<void()> done) {
  webkit_web_view_call_async_javascript_function(view, kClosingScript, -1, nullptr, nullptr,
                                                 nullptr, nullptr, &on_page_closed,
                                                 new std::function<void()>(std::move(done)));
}

void deliver_page_event(WebKitWebView* view, std::string_view name, const Json& payload) {
  run_script(view, event_script(name, payload));
}

void PageEvents::send(std::string_view name, const Json& payload) {
  // Closed already: not even queued.
  if (view_.load() == nullptr) return;
  on_main_thread([self = shared_from_this(), script = event_script(name, payload)] {
    // Looked at again here: the page may have closed while this waited.
    if (WebKitWebView* view = self->view_.load()) run_script(view, script);
  });
}

}  // namespace qm::shell
