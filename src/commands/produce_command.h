#pragma once

#include "commands/dispatcher.h"

namespace qm::commands {

// `produce`: runs a production on the worker pool, sending its progress as
// "produce-progress" events, and puts its report first in the history.
Command produce_command();

}  // namespace qm::commands
