#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "commands/dispatcher.h"
#include "shell/ipc_bridge.h"
#include "shell/native_services.h"
#include "shell/page_events.h"
#include "shell/web_view.h"
#include "shell/window_closing.h"
#include "shell/window_state_keeper.h"

namespace qm::shell {

// The application's one window: the web view showing the page, the bridge
// that runs the page's calls on the backend, and the order in which they
// close. The window belongs to `application`, which ends once it is gone.
class MainWindow {
 public:
  // Opens and shows the window; `launch_files` wait for the page to ask.
  MainWindow(GtkApplication* application, backend::Backend& backend, Automation automation,
             std::vector<std::string> launch_files);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Brings the window to the front, as a launch without files asks.
  void present();
  // Files another launch handed over: they join the list as dropped files do.
  void open_files(std::vector<std::string> paths);

  // After the application has ended: whether commands were still running.
  bool calls_abandoned() const { return closing_.calls_abandoned(); }

 private:
  GtkWindow* window_;  // destroyed by closing_, or by GTK as the application ends
  WindowStateKeeper state_keeper_;
  NativeServices native_;
  std::stop_source stop_;
  // Commands keep the events, not the view: a production may still be
  // running when the view goes.
  std::shared_ptr<PageEvents> events_;
  IpcBridge bridge_;
  WebKitWebView* view_;  // owned by the window
  WindowClosing closing_;
};

}  // namespace qm::shell
