#include "app/window_loader.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/process_paths.h"
#include "platform/shared_library.h"
#include "shell/window_module.h"
#include "util/result.h"

namespace qm::app {
namespace {

// The installed resource folder, then the executable's own folder (a build
// tree), like the PDF engine. The module must match the executable, so the
// system's library search is never asked.
std::vector<std::filesystem::path> module_candidates() {
  std::string file = platform::shared_library_file_name(shell::kWindowModuleStem);
  auto exe = platform::executable_folder();
  if (!exe) return {};
  return {*exe / ".." / "lib" / "quillmarch" / file, *exe / file};
}

Result<platform::SharedLibrary> load_module() {
  for (const auto& candidate : module_candidates()) {
    std::error_code error;
    if (std::filesystem::exists(candidate, error)) {
      return platform::SharedLibrary::open(candidate.string());
    }
  }
  return fail("no " + platform::shared_library_file_name(shell::kWindowModuleStem) +
              " beside the program or in its lib/quillmarch folder");
}

Result<shell::WindowRun> entry_point(const platform::SharedLibrary& module) {
  auto version = reinterpret_cast<shell::WindowVersion>(module.symbol(shell::kWindowVersionSymbol));
  if (version == nullptr || std::string(version()) != QUILLMARCH_VERSION) {
    return fail(module.name() + " belongs to another version of the program");
  }
  auto run = reinterpret_cast<shell::WindowRun>(module.symbol(shell::kWindowRunSymbol));
  if (run == nullptr) return fail(module.name() + " has no window in it");
  return run;
}

Result<shell::WindowRun> bind_window() {
  auto module = load_module();
  if (!module) return fail(module.error());
  auto run = entry_point(*module);
  if (!run) return fail(run.error());
  // Never unloaded: GLib and WebKit may still call into it as the process
  // ends, after the window has returned.
  static auto* const kept = new platform::SharedLibrary(std::move(*module));
  static_cast<void>(kept);
  return run;
}

}  // namespace

int run_window_module(int argc, char** argv) {
  auto run = bind_window();
  if (!run) {
    std::cerr << "error while running Quillmarch: Could not load the window: " << run.error()
              << "\n";
    return 1;
  }
  return (*run)(argc, argv);
}

}  // namespace qm::app
