#include <iostream>
#include <string>
#include <vector>

#include "app/call_front_end.h"
#include "platform/allocator_tuning.h"

int main(int argc, char** argv) {
  qm::platform::tune_allocator_for_page_work();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments.front() == "call") {
    return qm::app::run_call({arguments.begin() + 1, arguments.end()});
  }
  std::cerr << "This build of Quillmarch has no window yet; it answers commands headlessly:\n"
               "  quillmarch call <command> [json-args] [--out FILE]\n";
  return 2;
}
