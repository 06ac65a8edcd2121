#include "shell/review_picker.h"

#include <cctype>
#include <filesystem>
#include <string_view>

#include "platform/known_folders.h"
#include "review/review_paths.h"
#include "util/unicode.h"

namespace qm::shell {
namespace {

constexpr auto kQuestionFlags =
    static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);

constexpr const char* kFilterName = "Quillmarch review (*.quillmarch)";
constexpr const char* kSaveName = "Review.quillmarch";

// "*.[qQ][uU]…": the chooser's patterns match case as written, and review
// files may carry the extension in capitals.
std::string any_case_pattern(std::string_view extension) {
  std::string pattern = "*";
  for (char c : extension) {
    auto letter = static_cast<unsigned char>(c);
    if (std::isalpha(letter) == 0) {
      pattern += c;
      continue;
    }
    pattern += '[';
    pattern += static_cast<char>(std::tolower(letter));
    pattern += static_cast<char>(std::toupper(letter));
    pattern += ']';
  }
  return pattern;
}

void add_review_filter(GtkFileChooser* chooser) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, kFilterName);
  gtk_file_filter_add_pattern(filter, any_case_pattern(review::kReviewExtension).c_str());
  gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
}

// A review picker in flight. The window is held weakly: it may close while
// the chooser is open.
struct ReviewPicking {
  ReviewPicking(GtkFileChooserNative* dialog, GtkWindow* window, ReviewPurpose purpose,
                std::shared_ptr<IpcReply> reply, std::shared_ptr<std::string> last_folder)
      : dialog(dialog),
        purpose(purpose),
        reply(std::move(reply)),
        last_folder(std::move(last_folder)) {
    g_weak_ref_init(&window_ref, window);
  }
  ~ReviewPicking() {
    g_object_unref(dialog);
    g_weak_ref_clear(&window_ref);
  }
  ReviewPicking(const ReviewPicking&) = delete;
  ReviewPicking& operator=(const ReviewPicking&) = delete;

  GtkFileChooserNative* dialog;
  ReviewPurpose purpose;
  std::shared_ptr<IpcReply> reply;
  std::shared_ptr<std::string> last_folder;
  GWeakRef window_ref;
};

// The question before a save replaces a file that the chooser did not ask
// about, as the name it asked about had no extension yet.
struct Replacing {
  std::shared_ptr<IpcReply> reply;
  std::string path;
};

void on_replace_answered(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Replacing> replacing(static_cast<Replacing*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  guard_reply(*replacing->reply, "The question before replacing a review", [&] {
    replacing->reply->json(response == GTK_RESPONSE_ACCEPT ? Json(replacing->path) : Json(nullptr));
  });
}

void ask_to_replace(GtkWindow* window, std::shared_ptr<IpcReply> reply, std::string path) {
  std::filesystem::path file(path);
  GtkWidget* dialog = gtk_message_dialog_new(
      window, kQuestionFlags, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      "A file named “%s” already exists. Do you want to replace it?", file.filename().c_str());
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "The file already exists in “%s”. Replacing it will overwrite its contents.",
      file.parent_path().c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Replace the review file?");
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
  GtkWidget* replace = gtk_dialog_add_button(GTK_DIALOG(dialog), "_Replace", GTK_RESPONSE_ACCEPT);
  gtk_style_context_add_class(gtk_widget_get_style_context(replace), "destructive-action");
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  auto* replacing = new Replacing{std::move(reply), std::move(path)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_replace_answered), replacing);
  gtk_widget_show(dialog);
}

// What a chosen file answers: its path, or a save's path and whether a
// question must come first.
void answer_chosen(ReviewPicking& picking, std::string chosen) {
  if (valid_utf8(chosen) != chosen) {
    // The page and the review file hold paths as text: turned into valid
    // text, this one would name another file than the one chosen.
    const bool saving = picking.purpose == ReviewPurpose::Save;
    return picking.reply->error(
        valid_utf8(chosen) + ": the name is not valid text; " +
        (saving ? "choose another name for the review." : "rename the file and open it again."));
  }
  if (picking.purpose == ReviewPurpose::Open) return picking.reply->json(chosen);
  std::string path = review_save_path(chosen);
  if (path == chosen || !std::filesystem::exists(path)) return picking.reply->json(path);
  g_autoptr(GtkWindow) window = GTK_WINDOW(g_weak_ref_get(&picking.window_ref));
  ask_to_replace(window, picking.reply, std::move(path));
}

void on_review_picked(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<ReviewPicking> picking(static_cast<ReviewPicking*>(data));
  guard_reply(*picking->reply, "The review picker", [&] {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    g_autofree char* chosen =
        response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(chooser) : nullptr;
    if (chosen == nullptr) return picking->reply->json(nullptr);
    g_autofree char* folder = gtk_file_chooser_get_current_folder(chooser);
    if (folder != nullptr) *picking->last_folder = folder;
    answer_chosen(*picking, chosen);
  });
}

}  // namespace

std::optional<ReviewPurpose> review_purpose(const Json& args) {
  if (!args.is_object() || !args.contains("purpose") || !args["purpose"].is_string()) {
    return std::nullopt;
  }
  const auto& purpose = args["purpose"].get_ref<const std::string&>();
  if (purpose == "open") return ReviewPurpose::Open;
  if (purpose == "save") return ReviewPurpose::Save;
  return std::nullopt;
}

std::string review_save_path(std::string chosen) {
  if (!review::check_review_file_name(chosen)) chosen += review::kReviewExtension;
  return chosen;
}

void pick_review_file(GtkWindow* window, ReviewPurpose purpose,
                      std::shared_ptr<std::string> last_folder, std::shared_ptr<IpcReply> reply) {
  bool saving = purpose == ReviewPurpose::Save;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      saving ? "Save review as" : "Open review", window,
      saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
      saving ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  add_review_filter(chooser);
  // Until a folder has been chosen from, the chooser would show the folder
  // the program started in, which is nobody's matter folder.
  std::string folder = last_folder->empty() ? platform::documents_folder().string() : *last_folder;
  gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  if (saving) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, kSaveName);
  }
  auto* picking =
      new ReviewPicking(dialog, window, purpose, std::move(reply), std::move(last_folder));
  g_signal_connect(dialog, "response", G_CALLBACK(on_review_picked), picking);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace qm::shell
