#pragma once

#include <filesystem>
#include <optional>

#include "util/result.h"

namespace qm::state {

// Moves an unusable state file (damaged, too large, not a regular file) out
// of the way under the first free name of "<name>.bad", "<name>.bad.1",
// "<name>.bad.2", ..., so that every damaged copy is kept for whoever wants
// to recover its history; an existing copy, or a folder of that name, is
// never replaced. Call it holding the state lock. The answer is the name
// the file was kept under, or nothing when the file was gone already.
Result<std::optional<std::filesystem::path>> keep_aside(const std::filesystem::path& path);

// The name of the n-th kept copy: "<name>.bad" for 0, "<name>.bad.<n>" after.
std::filesystem::path kept_copy_path(const std::filesystem::path& path, unsigned n);

}  // namespace qm::state
