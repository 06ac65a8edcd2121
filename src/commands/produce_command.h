#pragma once

#include <memory>
#include <vector>

#include "commands/dispatcher.h"
#include "commands/running_productions.h"

namespace qm::commands {

// `produce` and `cancel_production`, sharing the list of productions running.
//
//   produce {job}          worker: runs the production on the engines,
//     sending its progress as "produce-progress" events, and puts its report
//     first in the history. An empty `out_dir` is the output root of the
//     state. Cancelled, it answers "The production was cancelled." after
//     taking away the folder it made; nothing goes into the history.
//   cancel_production {}   inline: cancels every production running; with
//     none running it does nothing. Answers null.
//
// A stop of the context (the window closing) cancels a production the same way.
std::vector<Command> production_commands();

}  // namespace qm::commands
