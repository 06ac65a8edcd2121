#include "shell/shell.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "shell/app_config.h"
#include "shell/callback_guard.h"
#include "shell/main_thread.h"
#include "shell/main_window.h"
#include "shell/signal_connection.h"
#include "shell/web_view.h"

namespace qm::shell {
namespace {

constexpr const char* kAutomationOption = "automation";

// A desktop user sees no standard error, so the reason is shown as well.
void show_start_failure(const std::string& reason) {
  std::string message = "error while running Quillmarch: " + reason;
  std::cerr << message << "\n";
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kWindowTitle);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// The local paths of files another launch (or this one) asked to open.
// Addresses with no local path (a web address given on the command line)
// have nothing the backend could read.
std::vector<std::string> local_paths(GFile** files, gint count) {
  std::vector<std::string> paths;
  for (gint i = 0; i < count; ++i) {
    g_autofree char* path = g_file_get_path(files[i]);
    if (path != nullptr) {
      paths.emplace_back(path);
    } else {
      g_autofree char* uri = g_file_get_uri(files[i]);
      std::cerr << "Quillmarch: not a local file, not opened: " << uri << "\n";
    }
  }
  return paths;
}

// Whether this process may hand its launch to a copy already running.
enum class Uniqueness { OneCopy, OwnCopy };

// One run of the GtkApplication.
class Application {
 public:
  explicit Application(Uniqueness uniqueness)
      : application_(gtk_application_new(kApplicationId, flags(uniqueness))),
        uniqueness_(uniqueness),
        local_options_(application_.get(), "handle-local-options", G_CALLBACK(&on_local_options),
                       this),
        startup_(application_.get(), "startup", G_CALLBACK(&on_startup), this),
        activate_(application_.get(), "activate", G_CALLBACK(&on_activate), this),
        open_(application_.get(), "open", G_CALLBACK(&on_open), this) {
    g_application_add_main_option(application(), kAutomationOption, 0, G_OPTION_FLAG_NONE,
                                  G_OPTION_ARG_NONE, "Let a WebDriver session drive the window",
                                  nullptr);
    g_application_set_option_context_parameter_string(application(), "[FILE…]");
    g_application_set_option_context_summary(
        application(),
        "Opens the PDF files in the window, or in the window already open.\n"
        "quillmarch call COMMAND [JSON-ARGS] [--out FILE] answers without a window.");
  }
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  int run(int argc, char** argv) {
    int status = g_application_run(application(), argc, argv);
    if (start_failed_) return 1;
    if (window_ && window_->calls_abandoned()) {
      // Ending normally would wait for them as the worker pool ends. What
      // they write is written atomically, so ending here is no worse for
      // the files than a kill, and a production left unfinished says so.
      std::cerr << "Quillmarch: closed while commands were still running\n";
      std::_Exit(0);
    }
    return status;
  }

  // After run: this process must open a window of its own instead.
  bool wants_own_copy() const { return wants_own_copy_; }

 private:
  struct Unref {
    void operator()(GtkApplication* application) const { g_object_unref(application); }
  };

  GApplication* application() const { return G_APPLICATION(application_.get()); }

  static GApplicationFlags flags(Uniqueness uniqueness) {
    auto flags = G_APPLICATION_HANDLES_OPEN;
    if (uniqueness == Uniqueness::OwnCopy) {
      flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
    }
    return flags;
  }

  static gint on_local_options(GApplication*, GVariantDict* options, gpointer self) {
    auto status = guard_callback("Reading the options", [&] {
      return std::optional(static_cast<Application*>(self)->local_options(options));
    });
    return status.value_or(1);
  }
  static void on_startup(GApplication*, gpointer self) {
    guard_callback("Starting", [self] { static_cast<Application*>(self)->start(); });
  }
  static void on_activate(GApplication*, gpointer self) {
    guard_callback("Opening the window", [self] { static_cast<Application*>(self)->show({}); });
  }
  static void on_open(GApplication*, GFile** files, gint count, const gchar*, gpointer self) {
    guard_callback("Opening files",
                   [&] { static_cast<Application*>(self)->show(local_paths(files, count)); });
  }

  // -1 lets the run go on; anything else ends it with that status.
  gint local_options(GVariantDict* options) {
    if (!g_variant_dict_contains(options, kAutomationOption)) return -1;
    automation_ = Automation::Allowed;
    if (uniqueness_ == Uniqueness::OwnCopy) return -1;
    // The session that started this process drives this window, so its
    // launch must not go to a copy already running.
    g_autoptr(GError) error = nullptr;
    if (!g_application_register(application(), nullptr, &error)) {
      std::cerr << "error while running Quillmarch: " << error->message << "\n";
      return 1;
    }
    if (!g_application_get_is_remote(application())) return -1;
    wants_own_copy_ = true;
    return 0;
  }

  // Only in the copy that opens the window, once, after GTK has started.
  void start() {
    // The desktop matches windows to their entry by class: the application
    // id. Starting GTK set it from the program's name, so it is set here.
    gdk_set_program_class(kApplicationId);
    backend_ = backend::start_backend(backend::Announce::AppOpened);
  }

  // The engines start as the window opens, beside the page's own loading,
  // so that the first document opened finds them ready, and a missing PDF
  // engine is reported now rather than at the first document.
  void start_engines() {
    backend_->engines().start_in_background(
        [alive = std::weak_ptr<Application*>(self_)](Result<void> started) {
          if (started) return;
          on_main_thread([alive, reason = started.error()] {
            if (auto self = alive.lock()) (*self)->engines_failed(reason);
          });
        });
  }

  // Nothing the window offers works without the engine: the reason is
  // shown and the run ends, as a failed start ends it.
  void engines_failed(const std::string& reason) {
    start_failed_ = true;
    show_start_failure(reason);
    g_application_quit(application());
  }

  void show(std::vector<std::string> paths) {
    if (!backend_) return;
    if (!window_) {
      window_ = std::make_unique<MainWindow>(application_.get(), *backend_, automation_,
                                             std::move(paths));
      start_engines();
    } else if (paths.empty()) {
      window_->present();
    } else {
      window_->open_files(std::move(paths));
    }
  }

  std::unique_ptr<GtkApplication, Unref> application_;
  Uniqueness uniqueness_;
  Automation automation_ = Automation::Off;
  bool wants_own_copy_ = false;
  bool start_failed_ = false;
  std::unique_ptr<backend::Backend> backend_;
  std::unique_ptr<MainWindow> window_;
  // Answers from other threads find the application through this, while it lives.
  std::shared_ptr<Application*> self_ = std::make_shared<Application*>(this);
  SignalConnection local_options_;
  SignalConnection startup_;
  SignalConnection activate_;
  SignalConnection open_;
};

}  // namespace

int run_window(int argc, char** argv) {
  g_set_prgname(kProgramName);
  g_set_application_name(kWindowTitle);
  {
    Application shared(Uniqueness::OneCopy);
    int status = shared.run(argc, argv);
    if (!shared.wants_own_copy()) return status;
  }
  Application own(Uniqueness::OwnCopy);
  return own.run(argc, argv);
}

}  // namespace qm::shell
