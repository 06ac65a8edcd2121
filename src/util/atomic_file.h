#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace qm {

// Replaces the file's content with `bytes`: a temporary file in the same
// folder is written, flushed and renamed over the target, so readers and a
// crash see either the old or the new content, and a link at the target is
// replaced rather than followed. The error is "Cannot write {path}: {os error}".
Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// The same for a file of the process's own, such as its reading cache,
// which an engine's sandbox lets it write itself: it never goes through
// the app (file_gate.h).
Result<void> replace_own_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// The prefix of the temporary files replace_file_atomically leaves behind
// when it is killed mid-write: "<name>.tmp.".
std::string temporary_prefix(const std::filesystem::path& path);

}  // namespace qm
