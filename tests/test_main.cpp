#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "pdf/pdfium_search.h"

namespace {

// Every test process gets its own configuration, home and temporary
// folders, inherited by the programs it starts, so nothing of the user's
// own state is read or written, and no usage count can leave the machine.
std::filesystem::path isolate_environment() {
  auto root =
      std::filesystem::temp_directory_path() / ("quillmarch-env-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  for (const char* folder : {"config", "home/Documents", "tmp"}) {
    std::filesystem::create_directories(root / folder);
  }
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
  unsetenv("QUILLMARCH_GA_MEASUREMENT_ID");
  unsetenv("QUILLMARCH_GA_API_SECRET");
  unsetenv("QUILLMARCH_TELEMETRY_ENDPOINT");
  // Engines run as they do for a user: in their sandbox, with its own cap.
  unsetenv("QUILLMARCH_SANDBOX");
  unsetenv("QUILLMARCH_ENGINE_MEMORY");
  return root;
}

}  // namespace

// Every test runs against the real engine, found the way the program finds it.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  auto root = isolate_environment();
  if (auto bound = qm::pdf::init_pdfium(); !bound) {
    std::cerr << bound.error() << "\n(run scripts/bootstrap first)\n";
    return 1;
  }
  int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return result;
}
