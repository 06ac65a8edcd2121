#pragma once

#include <functional>

namespace qm::shell {

// Runs `work` on the GTK main thread, from any thread. Exceptions stop at
// this boundary.
void on_main_thread(std::function<void()> work);

}  // namespace qm::shell
