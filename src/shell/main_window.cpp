/*
 * Builds the application's window and passes later launches on to it. The bridge gets the
 * backend's dispatcher, the native services and a command context, whose events return to the web
 * view through the shared PageEvents. One stop source links that context with the closing logic.
 * Once closing is requested, later launches neither present the window nor add files.
 */
#include "shell/main_window.h"

#include <iostream>

#include "platform/known_folders.h"
#include "shell/app_config.h"
#include "shell/file_drop.h"
#include "shell/window_state.h"

namespace qm::shell {
namespace {

GtkWindow* create_window(GtkApplication* application) {
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_application(window, application);
  gtk_window_set_title(window, kWindowTitle);
  GdkGeometry minimum{};
  minimum.min_width = kMinimumWidth;
  minimum.min_height = kMinimumHeight;
  gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_window_set_icon_name(window, kApplicationId);
  return window;
}

// The lambda keeps its own share of the events, so a command that outlasts the window can still
// send: with the view closed, the event is dropped.
commands::CommandContext command_context(backend::Backend& backend,
                                         const std::shared_ptr<PageEvents>& events,
                                         const std::stop_source& stop) {
  return backend.context(
      [events](std::string_view event, const Json& payload) { events->send(event, payload); },
      stop.get_token());
}

std::filesystem::path web_view_data_folder() {
  return platform::application_data_folder() / "Quillmarch" / "webview";
}

}  // namespace

// Members are built in the order the header declares them: stop_ and events_ must come before
// bridge_, whose context uses both, and bridge_ before view_.
MainWindow::MainWindow(GtkApplication* application, backend::Backend& backend,
                       Automation automation, std::vector<std::string> launch_files)
    : window_(create_window(application)),
      state_keeper_(window_, window_state_path()),
      native_(window_, std::move(launch_files)),
      events_(PageEvents::create()),
      bridge_(backend.dispatcher(), command_context(backend, events_, stop_), native_),
      view_(create_web_view(bridge_, web_view_data_folder(), automation)),
      closing_(window_, view_, bridge_, *events_, stop_) {
  // Until this call send finds no view and drops events, so it comes before the page is loaded.
  events_->open(view_);
  handle_file_drops(view_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, kPageAddress);
  gtk_widget_show_all(GTK_WIDGET(window_));
}

void MainWindow::present() {
  // A closing window is hidden on its way out and must stay so.
  if (closing_.requested()) return;
  gtk_window_present(window_);
}

void MainWindow::open_files(std::vector<std::string> paths) {
  if (closing_.requested()) {
    std::cerr << "Quillmarch: files handed over while the window closes were not opened\n";
    return;
  }
  // Before the page has asked for the files to open at start, these are
  // among them; after, they come the way dropped files come.
  if (auto late = native_.add_launch_files(std::move(paths))) deliver_dropped_files(view_, *late);
  present();
}

}  // namespace qm::shell
