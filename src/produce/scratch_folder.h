#pragma once

#include <filesystem>

#include "util/result.h"
#include "util/unique_fd.h"

namespace qm::produce {

// A folder for the batches of one production, inside the production's own
// folder so they land on the same disk; removed with its owner. While the
// owner lives it holds a lock on the folder, so a folder whose lock is free
// was left by a production that was killed, and sweep_abandoned_scratch
// removes it.
class ScratchFolder {
 public:
  static Result<ScratchFolder> create(const std::filesystem::path& inside);
  ScratchFolder(ScratchFolder&& other) noexcept;
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  ScratchFolder(std::filesystem::path path, UniqueFd lock);
  std::filesystem::path path_;
  UniqueFd lock_;
};

// Removes the scratch folders that killed productions left in the
// unfinished production folders (those marked INCOMPLETE.txt) directly
// inside `output_root`: those whose lock no production holds.
void sweep_abandoned_scratch(const std::filesystem::path& output_root);

}  // namespace qm::produce
