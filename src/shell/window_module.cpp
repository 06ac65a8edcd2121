#include "shell/window_module.h"

#include <type_traits>

#include "shell/shell.h"

extern "C" {

// The names and types must match kWindowRunSymbol, kWindowVersionSymbol and
// their function types.
int quillmarch_window_run(int argc, char** argv) {
  return qm::shell::run_window(argc, argv);
}

const char* quillmarch_window_version() {
  return QUILLMARCH_VERSION;
}
}

static_assert(std::is_same_v<decltype(&quillmarch_window_run), qm::shell::WindowRun>);
static_assert(std::is_same_v<decltype(&quillmarch_window_version), qm::shell::WindowVersion>);
