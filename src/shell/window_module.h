#pragma once

// What the executable and the window module agree on. The module holds the
// GTK and WebKit window; the executable loads it only when a window opens,
// and the module uses the core the executable exports.
namespace qm::shell {

// The module's library name, "lib{stem}.so" on this platform.
inline constexpr const char* kWindowModuleStem = "quillmarch-window";

// int run(int argc, char** argv): runs the window, answering the exit code.
inline constexpr const char* kWindowRunSymbol = "quillmarch_window_run";
using WindowRun = int (*)(int argc, char** argv);

// const char* version(): the version the module was built as. A module of
// another version expects another core, so it is refused.
inline constexpr const char* kWindowVersionSymbol = "quillmarch_window_version";
using WindowVersion = const char* (*)();

}  // namespace qm::shell
