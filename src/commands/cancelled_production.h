#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "util/result.h"

namespace qm::commands {

// How far a cancelled production got, as its caller saw it.
enum class Reached { NoPage, APage };

// Finds and takes away the folder a cancelled production made.
//
// The production makes its folder itself, in a process that may be killed
// before it can say which folder that was, so the folder is found by what
// the production leaves: a folder new since it started, named as
// productions name theirs for a minute since then, and still marked
// unfinished. That is not yet proof, as another copy of the program may be
// producing into the same folder at the same time; the folder counts as
// this production's only when it is the one such folder and either the
// production finished a page (so its folder exists and must be that one) or
// the folder's marker records the cancel. Otherwise nothing is removed: the
// marker says the folder is unfinished.
class CancelledProductionCleanup {
 public:
  // Notes what `out_dir` holds now, before the production starts.
  static CancelledProductionCleanup before_start(const std::filesystem::path& out_dir);

  // The folder the production made, when it can be told.
  std::optional<std::filesystem::path> made_folder(Reached reached) const;

  // Removes that folder with what is in it. Nothing found is no failure;
  // the error is "Cannot remove {folder}: {reason}".
  Result<void> remove_made_folder(Reached reached) const;

 private:
  CancelledProductionCleanup(std::filesystem::path out_dir, std::set<std::string> existing,
                             std::string started)
      : out_dir_(std::move(out_dir)),
        existing_(std::move(existing)),
        started_(std::move(started)) {}

  std::filesystem::path out_dir_;
  std::set<std::string> existing_;
  std::string started_;  // the start's minute, as folder names write it
};

// "Production 2026-12-14 2106", or with " (2)" and so on when that was taken:
// the date and time the name gives, as "2026-12-14 2106"; nothing for any
// other name.
std::optional<std::string> production_folder_time(std::string_view name);

}  // namespace qm::commands
