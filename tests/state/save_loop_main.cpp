// Changes the state file at the given path from a process of its own, as a
// second running copy of the program would:
//   state_save_loop STATE_FILE                 saves over and over until killed
//   state_save_loop STATE_FILE insert N TAG    inserts N reports "TAG-0" ... "TAG-{N-1}"
//   state_save_loop STATE_FILE telemetry on|off
#include <iostream>
#include <string>
#include <tuple>

#include "state/state_file.h"
#include "state/store.h"

namespace {

int fail_with(const std::string& error) {
  std::cerr << error << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4 && argc != 5) {
    std::cerr << "usage: state_save_loop STATE_FILE [insert N TAG | telemetry on|off]\n";
    return 2;
  }
  qm::state::Store store(argv[1], qm::state::fresh_state());
  if (argc == 2) {
    std::cout << "ready" << std::endl;
    for (bool allowed = false;; allowed = !allowed) std::ignore = store.set_telemetry(allowed);
  }
  const std::string action = argv[2];
  if (action == "telemetry") {
    auto saved = store.set_telemetry(std::string(argv[3]) == "on");
    return saved ? 0 : fail_with(saved.error());
  }
  if (action == "insert" && argc == 5) {
    const int count = std::stoi(argv[3]);
    for (int i = 0; i < count; ++i) {
      std::string folder = std::string(argv[4]) + "-" + std::to_string(i);
      auto saved = store.insert_report({folder, "2026-12-14 10:00", {}, "l", "r", 0});
      if (!saved) return fail_with(saved.error());
    }
    return 0;
  }
  return fail_with("unknown action " + action);
}
