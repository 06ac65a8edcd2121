#include <filesystem>
#include <string>
#include <vector>

#include "app/call_front_end.h"
#include "engine/engine_main.h"
#include "platform/allocator_tuning.h"
#include "shell/shell.h"

namespace {

// `quillmarch [--automation] [file.pdf …]`; GTK's own options are taken by GTK.
qm::shell::ShellOptions window_options(const std::vector<std::string>& arguments) {
  qm::shell::ShellOptions options;
  for (const std::string& argument : arguments) {
    if (argument == "--automation") {
      options.automation = true;
    } else if (!argument.starts_with("--")) {
      std::error_code ignored;
      auto absolute = std::filesystem::absolute(argument, ignored);
      options.files.push_back(ignored ? argument : absolute.string());
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  qm::platform::tune_allocator_for_page_work();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments.front() == "engine") return qm::engine::run_engine();
  if (!arguments.empty() && arguments.front() == "call") {
    return qm::app::run_call({arguments.begin() + 1, arguments.end()});
  }
  return qm::shell::run_window(argc, argv, window_options(arguments));
}
