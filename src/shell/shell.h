#pragma once

#include <string>
#include <vector>

namespace qm::shell {

struct ShellOptions {
  bool automation = false;         // let a WebDriver session drive the window
  std::vector<std::string> files;  // PDFs to open at start
};

// Starts the backend, opens the window and runs until it is closed. A
// failed start shows its reason and answers 1.
int run_window(int& argc, char**& argv, const ShellOptions& options);

}  // namespace qm::shell
