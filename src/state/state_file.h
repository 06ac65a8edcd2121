#pragma once

#include <filesystem>
#include <string>

#include "state/records.h"

namespace qm::state {

// A new installation's state: a fresh identifier, telemetry on, the default
// output root and no history.
State fresh_state();

// Reads the state file. Never fails: a missing, unreadable or invalid file
// gives a fresh state, and a file that exists but cannot be used is first
// renamed to "<name>.bad" so that no history is silently lost.
State load_state(const std::filesystem::path& path);

// The file's text: two-space indentation, keys in field order, no final
// line break.
std::string state_file_text(const State& state);

// Replaces the file's content atomically: a temporary file in the same
// folder is written, flushed and renamed over it, so a crash leaves either
// the old or the new content. Creates missing parent folders.
bool write_state_file(const std::filesystem::path& path, const std::string& text);

// Removes temporary files that a writer killed mid-save left behind.
void remove_stale_temporaries(const std::filesystem::path& path);

}  // namespace qm::state
