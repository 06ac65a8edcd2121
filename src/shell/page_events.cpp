#include "shell/page_events.h"

#include <string>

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

}  // namespace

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
