#include "shell/closing_question.h"

#include "shell/callback_guard.h"

namespace qm::shell {
namespace {

constexpr auto kQuestionFlags =
    static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);

GtkWidget* question_dialog(GtkWindow* window) {
  GtkWidget* dialog =
      gtk_message_dialog_new(window, kQuestionFlags, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                             "A production is running. Stop it and quit?");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                           "What it has made so far is not kept.");
  gtk_window_set_title(GTK_WINDOW(dialog), "Stop the production?");
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
  GtkWidget* stop =
      gtk_dialog_add_button(GTK_DIALOG(dialog), "_Stop and Quit", GTK_RESPONSE_ACCEPT);
  gtk_style_context_add_class(gtk_widget_get_style_context(stop), "destructive-action");
  // A stray Enter must not throw away the production.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  return dialog;
}

}  // namespace

ClosingQuestion::ClosingQuestion(GtkWindow* window, std::function<void(ClosingAnswer)> answered)
    : dialog_(question_dialog(window)),
      answered_(std::move(answered)),
      response_(dialog_, "response", G_CALLBACK(&on_response), this) {
  // Held, so that ending the question is safe also after the dialog went
  // with its window.
  g_object_ref(dialog_);
  gtk_widget_show(dialog_);
}

ClosingQuestion::~ClosingQuestion() {
  answered_ = nullptr;
  gtk_widget_destroy(dialog_);
  g_object_unref(dialog_);
}

void ClosingQuestion::present() {
  gtk_window_present(GTK_WINDOW(dialog_));
}

void ClosingQuestion::on_response(GtkDialog*, gint response, gpointer self) {
  guard_callback("Answering whether to stop the production", [&] {
    auto* question = static_cast<ClosingQuestion*>(self);
    // Answering may end the question, so nothing of it is used after.
    auto answered = std::move(question->answered_);
    if (answered) {
      answered(response == GTK_RESPONSE_ACCEPT ? ClosingAnswer::StopAndQuit
                                               : ClosingAnswer::KeepWorking);
    }
  });
}

}  // namespace qm::shell
