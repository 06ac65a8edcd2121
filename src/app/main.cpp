#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/call_front_end.h"
#include "app/window_loader.h"
#include "engine/engine_main.h"
#include "engine/sandbox.h"
#include "platform/allocator_tuning.h"

// `quillmarch engine`, `quillmarch call …` and `quillmarch --version` answer
// without a window and never load one; everything else is the window's.
int main(int argc, char** argv) {
  // A write past the file-size limit fails with its error ("File too
  // large"), which names the file, instead of ending the program; engines
  // inherit this.
  std::signal(SIGXFSZ, SIG_IGN);
  qm::platform::tune_allocator_for_page_work();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments.front() == "engine") return qm::engine::run_engine();
  if (qm::engine::sandbox_switched_off()) {
    std::cerr << "quillmarch: warning: QUILLMARCH_SANDBOX=off: the PDF engines read documents "
                 "without their sandbox, with all of your rights. It exists to diagnose a fault; "
                 "never process documents this way.\n";
  }
  if (!arguments.empty() && arguments.front() == "call") {
    return qm::app::run_call({arguments.begin() + 1, arguments.end()});
  }
  if (arguments == std::vector<std::string>{"--version"}) {
    std::cout << "quillmarch " << QUILLMARCH_VERSION << "\n";
    return 0;
  }
  return qm::app::run_window_module(argc, argv);
}
