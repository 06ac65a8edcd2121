#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace qm::shell {

// Takes file drags over the web view from the web engine, which would hand
// the page file objects without paths, and tells the page instead: the
// event "file-hover" (true or false) while files are dragged over it and
// "file-drop" with the dropped files' paths.
void handle_file_drops(WebKitWebView* view);

// Tells the page that these files were dropped on it, as a drop does.
// Main thread only, with a live view.
void deliver_dropped_files(WebKitWebView* view, const std::vector<std::string>& paths);

}  // namespace qm::shell
