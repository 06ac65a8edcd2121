#include "shell/main_thread.h"

#include <glib.h>

#include <exception>
#include <iostream>

namespace qm::shell {

void on_main_thread(std::function<void()> work) {
  auto* task = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (const std::exception& error) {
          std::cerr << "Quillmarch: " << error.what() << "\n";
        } catch (...) {
          std::cerr << "Quillmarch: unexpected failure on the main thread\n";
        }
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace qm::shell
