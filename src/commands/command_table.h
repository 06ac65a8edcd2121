#pragma once

#include <vector>

#include "commands/dispatcher.h"

namespace qm::commands {

// Every command the page may call, with its mode and argument decoding.
std::vector<Command> command_table();

// Worker threads: enough for a production to run while pages are viewed.
inline constexpr unsigned kWorkerThreads = 8;

}  // namespace qm::commands
