#pragma once

#include <vector>

#include "commands/dispatcher.h"

namespace qm::commands {

// output_root, set_output_root, history, forget_production, settings,
// set_settings and track: short state operations run on the caller's thread.
std::vector<Command> state_commands();

}  // namespace qm::commands
