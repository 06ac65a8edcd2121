#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "state/records.h"
#include "util/result.h"

namespace qm::state {

// No honest history comes near this (200 productions of a few kilobytes
// each); a larger file is unusable, so a link to a device or a runaway file
// cannot exhaust memory.
inline constexpr std::uintmax_t kStateFileCap = 16 * 1024 * 1024;

// Tells one version of the file from another: every save writes a new file
// and renames it into place, so each version has its own inode.
struct FileStamp {
  std::uintmax_t device = 0;
  std::uintmax_t inode = 0;
  std::intmax_t size = 0;
  std::intmax_t modified_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file now at `path`; nothing when there is none.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path);

enum class FileCondition { Missing, Usable, Unusable };

struct StateFileRead {
  FileCondition condition = FileCondition::Missing;
  std::optional<FileStamp> stamp;  // of the version read
  State state;                     // when usable
};

// Reads the state file without changing anything. Only a regular file of at
// most kStateFileCap bytes holding a valid state is usable; a FIFO, device
// or folder at the path is unusable, and is never read from. A history
// longer than kHistoryLimit keeps its newest entries.
StateFileRead read_state_file(const std::filesystem::path& path);

// A new installation's state: a fresh identifier, telemetry on, the default
// output root and no history.
State fresh_state();

// The state in the file, or a fresh state when it is missing or unusable;
// an unusable file is kept aside (see keep_aside) under the state lock.
State load_state(const std::filesystem::path& path);

// The file's text: two-space indentation, keys in field order, no final
// line break.
std::string state_file_text(const State& state);

// Replaces the file's content atomically: a temporary file in the same
// folder is written, flushed and renamed over it, so a crash leaves either
// the old or the new content. Creates missing parent folders. The error is
// "Cannot write {path}: {os error}".
Result<void> write_state_file(const std::filesystem::path& path, const std::string& text);

// Removes temporary files that a writer killed mid-save left behind.
void remove_stale_temporaries(const std::filesystem::path& path);

}  // namespace qm::state
