#include "shell/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <stop_token>

#include "app/startup.h"
#include "commands/command_table.h"
#include "platform/known_folders.h"
#include "shell/app_config.h"
#include "shell/file_drop.h"
#include "shell/ipc_bridge.h"
#include "shell/native_services.h"
#include "shell/page_events.h"
#include "shell/web_view.h"
#include "shell/window_closing.h"

namespace qm::shell {
namespace {

// A desktop user sees no standard error, so the reason is shown as well.
int fail_to_start(const std::string& reason) {
  std::string message = "error while running Quillmarch: " + reason;
  std::cerr << message << "\n";
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kWindowTitle);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return 1;
}

GtkWindow* create_window() {
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, kWindowTitle);
  gtk_window_set_default_size(window, kInitialWidth, kInitialHeight);
  GdkGeometry minimum{};
  minimum.min_width = kMinimumWidth;
  minimum.min_height = kMinimumHeight;
  gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_window_set_icon_name(window, kApplicationId);
  return window;
}

}  // namespace

int run_window(int& argc, char**& argv, const ShellOptions& options) {
  g_set_prgname(kApplicationId);
  g_set_application_name(kWindowTitle);
  gtk_init(&argc, &argv);

  auto backend = app::start_backend(app::Announce::AppOpened);
  if (!backend) return fail_to_start(backend.error());

  GtkWindow* window = create_window();
  NativeServices native(window, options.files);
  commands::Dispatcher dispatcher(commands::command_table(), commands::kWorkerThreads);
  std::stop_source stop;
  // Commands keep the events, not the view: a production may still be
  // running when the view goes.
  auto events = PageEvents::create();

  commands::CommandContext context;
  context.store = backend->store.get();
  context.telemetry = backend->telemetry.get();
  context.emit = [events](std::string_view event, const Json& payload) {
    events->send(event, payload);
  };
  context.stop = stop.get_token();
  IpcBridge bridge(dispatcher, context, native);

  auto data_folder = platform::application_data_folder() / "Quillmarch" / "webview";
  WebKitWebView* view = create_web_view(bridge, data_folder,
                                        options.automation ? Automation::Allowed : Automation::Off);
  events->open(view);
  handle_file_drops(view);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  WindowClosing closing(window, view, bridge, *events, stop);
  webkit_web_view_load_uri(view, kPageAddress);
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_main();

  if (closing.calls_abandoned()) {
    // Ending normally would wait for them as the worker pool ends. What
    // they write is written atomically, so ending here is no worse for the
    // files than a kill, and a production left unfinished says so.
    std::cerr << "Quillmarch: closed while commands were still running\n";
    std::_Exit(0);
  }
  return 0;
}

}  // namespace qm::shell
