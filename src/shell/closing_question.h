#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "shell/signal_connection.h"

namespace qm::shell {

enum class ClosingAnswer { StopAndQuit, KeepWorking };

// The question asked before closing the window stops a production: "A
// production is running. Stop it and quit?", in a dialog over the window.
// It answers once, unless it is dismissed first by ending this object.
// Pressing Escape or closing the dialog keeps working.
class ClosingQuestion {
 public:
  ClosingQuestion(GtkWindow* window, std::function<void(ClosingAnswer)> answered);
  ~ClosingQuestion();
  ClosingQuestion(const ClosingQuestion&) = delete;
  ClosingQuestion& operator=(const ClosingQuestion&) = delete;

  // Brings the question back to the front.
  void present();

 private:
  static void on_response(GtkDialog*, gint response, gpointer self);

  GtkWidget* dialog_;
  std::function<void(ClosingAnswer)> answered_;
  SignalConnection response_;
};

}  // namespace qm::shell
