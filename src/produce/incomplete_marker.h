#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace qm::produce {

// The file that marks a production folder as unfinished. It is written as
// soon as the folder exists and removed as the last step of a production
// that succeeds, so a folder left by a failure, a cancel or a kill says so.
inline constexpr std::string_view kIncompleteMarkerName = "INCOMPLETE.txt";

// The error is "Cannot write {path}: {os error}".
Result<void> place_incomplete_marker(const std::filesystem::path& folder);

// Writes what stopped the production into the marker, beneath its warning,
// so the folder says why it is unfinished. The error is "Cannot write
// {path}: {os error}".
Result<void> record_incomplete_reason(const std::filesystem::path& folder, std::string_view reason);

// The error is "Cannot remove {path}: {os error}".
Result<void> remove_incomplete_marker(const std::filesystem::path& folder);

}  // namespace qm::produce
