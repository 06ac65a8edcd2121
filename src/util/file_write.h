#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace qm {

// Creates the file (or empties an existing one), writes every byte and
// flushes it to the disk. The error is the system's description with its
// number, e.g. "Permission denied (os error 13)".
Result<void> write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qm
