#include "shell/page_events.h"

#include <string>

#include "shell/main_thread.h"

namespace qm::shell {

void send_page_event(WebKitWebView* view, std::string_view name, const Json& payload) {
  // Both parts go in as JSON literals, so nothing in them can run as script.
  std::string script = "window.__quillmarchEvent && window.__quillmarchEvent(" +
                       to_compact(Json(std::string(name))) + "," + to_compact(payload) + ");";
  on_main_thread([view, script = std::move(script)] {
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  });
}

}  // namespace qm::shell
