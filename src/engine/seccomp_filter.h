#pragma once

#include "util/result.h"

namespace qm::engine {

// Loads the engine's system-call filter on the calling thread and every
// thread and process it starts from now on: an allow list of the calls an
// engine's work makes. Everything else fails with EPERM, in particular new
// sockets of any family, running programs, tracing other processes, mounts,
// changes of ownership or permissions, and reaching into another process's
// memory. no_new_privs must be set first.
Result<void> enter_seccomp();

}  // namespace qm::engine
