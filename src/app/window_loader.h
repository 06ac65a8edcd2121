#pragma once

namespace qm::app {

// Loads the window module and runs the window with these arguments,
// answering the exit code. Until then no GTK or WebKit library is mapped,
// which keeps the headless front end and the engines light. When the module
// cannot be loaded the reason goes to standard error and the answer is 1.
int run_window_module(int argc, char** argv);

}  // namespace qm::app
