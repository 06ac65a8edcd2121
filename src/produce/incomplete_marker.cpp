/*
 * Keeps one warning file in a production folder: puts it there, rewrites it with a reason, or
 * deletes it, and turns each failure into an error naming the path. The three operations share
 * marker_path, so they act on the same file. Placing refuses a name already taken, while recording
 * a reason replaces the file's whole text.
 */
#include "produce/incomplete_marker.h"

#include <unistd.h>

#include <cerrno>

#include "util/atomic_file.h"
#include "util/file_write.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

constexpr std::string_view kMarkerText =
    "This production did not finish.\n"
    "The files in this folder are not a complete production: do not hand them over.\n"
    "Produce the documents again to make a complete set.\n";

std::filesystem::path marker_path(const std::filesystem::path& folder) {
  return folder / kIncompleteMarkerName;
}

}  // namespace

Result<void> place_incomplete_marker(const std::filesystem::path& folder) {
  auto path = marker_path(folder);
  auto failure = [&](const std::string& reason) {
    return fail("Cannot write " + valid_utf8(path.string()) + ": " + reason);
  };
  auto staged = StagedFile::write(folder, kMarkerText);
  if (!staged) return failure(staged.error());
  auto placed = staged->place(path);
  if (!placed) return failure(placed.error());
  // The folder is new and ours: a file already there was put there by
  // someone else, and removing it at the end would remove theirs.
  if (*placed == StagedFile::Placement::NameTaken) return failure(os_error_text(EEXIST));
  return {};
}

Result<void> record_incomplete_reason(const std::filesystem::path& folder,
                                      std::string_view reason) {
  // Starts again from kMarkerText instead of adding to the file, so a second call replaces the
  // earlier reason and the warning stays on top.
  std::string text(kMarkerText);
  text += "\nWhat stopped it: ";
  text += reason;
  text += "\n";
  return replace_file_atomically(marker_path(folder), text);
}

Result<void> remove_incomplete_marker(const std::filesystem::path& folder) {
  auto path = marker_path(folder);
  // A marker that is already gone counts as a failure as well: unlink then reports ENOENT.
  if (::unlink(path.c_str()) != 0) {
    return fail("Cannot remove " + valid_utf8(path.string()) + ": " + os_error_text(errno));
  }
  sync_folder(folder);
  return {};
}

}  // namespace qm::produce
