#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "util/json.h"

namespace qm::shell {

// Delivers an event with a JSON payload to the page's subscribers. Safe to
// call from any thread; delivery happens on the main thread.
void send_page_event(WebKitWebView* view, std::string_view name, const Json& payload);

}  // namespace qm::shell
