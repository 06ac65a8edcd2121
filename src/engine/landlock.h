#pragma once

#include <filesystem>
#include <span>

#include "util/result.h"

namespace qm::engine {

// The Landlock ABI this kernel offers: 0 when it has none, or when a
// security module setting switched it off.
int landlock_abi();

// Confines the calling thread, and every thread and process it starts from
// now on, to reading the `read_only` folders and reading and writing the
// `read_write` ones; every other path is refused, as is (on kernels whose
// ABI knows them) any TCP bind or connect, any abstract Unix socket outside
// the sandbox and any signal to a process outside it. Folders that do not
// exist are left out. Answers the ABI entered, or why none could be.
//
// Landlock applies to threads, so it must be entered while the process has
// only the one thread; no_new_privs must be set first.
Result<int> enter_landlock(std::span<const std::filesystem::path> read_only,
                           std::span<const std::filesystem::path> read_write);

}  // namespace qm::engine
