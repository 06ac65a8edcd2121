/*
 * Runs a function on GLib's default main context: at once when the calling thread already owns
 * that context, otherwise queued for its loop.
 */
#include "shell/main_thread.h"

#include <glib.h>

#include "shell/callback_guard.h"

namespace qm::shell {

void on_main_thread(std::function<void()> work) {
  auto* task = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        guard_callback("A task on the main thread",
                       [data] { (*static_cast<std::function<void()>*>(data))(); });
        // Ends the source after one run; the destroy callback then deletes the task.
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace qm::shell
