// Saves the state file at the given path over and over until killed; the
// crash-safety test kills it at random moments mid-save.
#include <iostream>

#include "state/state_file.h"
#include "state/store.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: state_save_loop STATE_FILE\n";
    return 2;
  }
  qm::state::Store store(argv[1], qm::state::load_state(argv[1]));
  std::cout << "ready" << std::endl;
  for (bool allowed = false;; allowed = !allowed) store.set_telemetry(allowed);
}
