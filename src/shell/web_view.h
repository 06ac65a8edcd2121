#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

#include "shell/ipc_bridge.h"

namespace qm::shell {

enum class Automation { Off, Allowed };

// The web context and view that show the page: the page and ipc schemes,
// storage kept under `data_folder`, navigation confined to the page, and,
// with automation allowed, the view handed to a WebDriver session.
WebKitWebView* create_web_view(IpcBridge& bridge, const std::filesystem::path& data_folder,
                               Automation automation);

}  // namespace qm::shell
