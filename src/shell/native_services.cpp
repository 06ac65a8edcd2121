/*
 * Answers the page's requests to the desktop, with call choosing the branch by service name.
 * Pickers return at once and carry the reply along in a heap object until the dialog's response
 * signal; the other services answer before call returns. Accepted pickers store their folder in a
 * string shared with later ones. Launch files collect in a list until the page takes them, after
 * which further files go back to the caller.
 */
#include "shell/native_services.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "shell/desktop_opener.h"
#include "shell/review_picker.h"
#include "util/unicode.h"

namespace qm::shell {
namespace {

// Only the path is lowered, so `wanted` must be lower case and include the dot: "A.PDF" gives
// ".pdf" and matches. A file named just ".pdf" has no extension and does not.
bool has_extension(const std::string& path, std::string_view wanted) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == wanted;
}

enum class Choice { One, Several };

std::optional<std::string> path_argument(const Json& args) {
  // The order matters: indexing a const object by a key it lacks is undefined, so contains is
  // asked first.
  if (!args.is_object() || !args.contains("path") || !args["path"].is_string()) return std::nullopt;
  return args["path"].get<std::string>();
}

// A picker in flight: the dialog and the call waiting for its answer.
struct Picking {
  // Drops the reference that creating the dialog gave to pick.
  ~Picking() { g_object_unref(dialog); }

  GtkFileChooserNative* dialog;
  std::shared_ptr<IpcReply> reply;
  Choice choice;
  std::shared_ptr<std::string> last_folder;
};

// The folder the picker showed when the user chose, so the next picker
// opens there instead of at the desktop's recent files.
void remember_folder(GtkFileChooser* chooser, std::string& last_folder) {
  g_autofree char* folder = gtk_file_chooser_get_current_folder(chooser);
  // With no folder to report, the one remembered earlier stays.
  if (folder != nullptr) last_folder = folder;
}

// The chosen paths. A file name may be any bytes; the page gets valid text,
// so a name that is not UTF-8 fails to open there instead of failing here.
Json chosen_paths(GtkFileChooser* chooser) {
  Json chosen = Json::array();
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = files; item != nullptr; item = item->next) {
    chosen.push_back(valid_utf8(static_cast<const char*>(item->data)));
  }
  // Both the list and the names in it belong to the caller, so both are freed.
  g_slist_free_full(files, g_free);
  return chosen;
}

// Takes back ownership of the Picking that pick released to the signal, so it is deleted however
// the callback ends, and the dialog reference with it.
void on_picked(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Picking> picking(static_cast<Picking*>(data));
  guard_reply(*picking->reply, "The file picker", [&] {
    Json chosen = Json::array();
    if (response == GTK_RESPONSE_ACCEPT) {
      chosen = chosen_paths(GTK_FILE_CHOOSER(dialog));
      remember_folder(GTK_FILE_CHOOSER(dialog), *picking->last_folder);
    }
    // The shape of the answer depends on the choice: cancelling gives an empty array for several
    // files but null for a single folder.
    if (picking->choice == Choice::Several) {
      picking->reply->json(chosen);
    } else {
      picking->reply->json(chosen.empty() ? Json(nullptr) : chosen[0]);
    }
  });
}

}  // namespace

bool may_open(const std::string& path) {
  // The file system would stop reading at a NUL: "run.sh\0.pdf" is run.sh.
  if (path.find('\0') != std::string::npos) return false;
  struct stat info {};
  // A path that cannot be examined, such as a missing file, is refused. stat follows links, so a
  // link to a folder counts as a folder.
  if (::stat(path.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) return true;
  // The type is tested as well as the name: a pipe called "x.pdf" is refused.
  return S_ISREG(info.st_mode) && (has_extension(path, ".pdf") || has_extension(path, ".csv"));
}

// The action settles everything else: opening allows several PDFs, and any other action picks one
// folder. Nothing is answered here; on_picked does that.
void NativeServices::pick(GtkFileChooserAction action, std::shared_ptr<IpcReply> reply) {
  bool several = action == GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      several ? "Add PDFs" : "Choose the output folder", window_, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (several) {
    gtk_file_chooser_set_select_multiple(chooser, TRUE);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "PDF");
    gtk_file_filter_add_pattern(filter, "*.pdf");
    gtk_file_filter_add_pattern(filter, "*.PDF");
    gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
  }
  // The string is empty until a picker has been accepted; the chooser then starts wherever the
  // desktop decides.
  if (!last_folder_->empty()) gtk_file_chooser_set_current_folder(chooser, last_folder_->c_str());
  auto* picking =
      new Picking{dialog, std::move(reply), several ? Choice::Several : Choice::One, last_folder_};
  g_signal_connect(dialog, "response", G_CALLBACK(on_picked), picking);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

std::optional<std::vector<std::string>> NativeServices::add_launch_files(
    std::vector<std::string> paths) {
  // The flag decides, not an empty list: started without files, the list is empty, yet "a.pdf"
  // arriving before the page asks must still be queued.
  if (launch_files_taken_) return paths;
  launch_files_.insert(launch_files_.end(), paths.begin(), paths.end());
  return std::nullopt;
}

void NativeServices::call(std::string_view service, const Json& args,
                          std::shared_ptr<IpcReply> reply) {
  // Each picker takes over the reply, so this function must not use it after the move.
  if (service == "pick_pdfs") return pick(GTK_FILE_CHOOSER_ACTION_OPEN, std::move(reply));
  if (service == "pick_folder") {
    return pick(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, std::move(reply));
  }
  if (service == "pick_review_file") {
    auto purpose = review_purpose(args);
    if (!purpose) return reply->error("The call needs a purpose: \"open\" or \"save\".");
    return pick_review_file(window_, *purpose, last_folder_, std::move(reply));
  }
  if (service == "launch_files") {
    // Handed over once: a reload of the page does not open them again.
    Json paths = Json::array();
    for (const std::string& path : launch_files_) paths.push_back(valid_utf8(path));
    launch_files_.clear();
    // From here on add_launch_files hands paths back, as nothing would collect them from the list.
    launch_files_taken_ = true;
    return reply->json(paths);
  }
  if (service == "open_in_system" || service == "reveal_in_folder") {
    auto path = path_argument(args);
    if (!path) return reply->error("The call needs a path.");
    // may_open guards opening only; revealing accepts any path. Either one answers null on success
    // and its error text on failure.
    if (service == "open_in_system") {
      if (!may_open(*path)) return reply->error("Only folders, PDF and CSV files are opened.");
      if (auto opened = open_with_default_application(*path); !opened) {
        return reply->error(opened.error());
      }
    } else if (auto revealed = reveal_in_file_manager(*path); !revealed) {
      return reply->error(revealed.error());
    }
    return reply->json(nullptr);
  }
  reply->error("Unknown native service " + std::string(service));
}

}  // namespace qm::shell
