#pragma once

#include <string_view>
#include <vector>

#include "commands/dispatcher.h"

namespace qm::commands {

// load_review and save_review: the review in progress, kept in a file so
// that it outlives the window (see review/review_file.h for the file and
// review/loaded_review.h for load_review's answer); recent_reviews: the
// reviews new ones replaced (see review/review_copies.h).
//
//   save_review {"review": REVIEW, "path"?: string, "start_new"?: bool}   inline
//     answers {"path": the file written, "saved": "2026-12-14T16:02:05.123Z"};
//     with start_new, a save to the default file first keeps the review it
//     replaces as a copy, and writes nothing when that fails
//   recent_reviews {}                                 worker
//     answers recent_reviews' answer, newest first
//   load_review {"path"?: string}                     worker
//     answers load_review's answer, or null when the default file holds
//     no review
//
// `path` absent or null means the file saves go to now; "" (or only white
// space) the default file beside the state file; anything else a file the
// user picked, an absolute path ending in ".quillmarch". Whichever file a
// call names, saves go there from then on.
//
// load_review runs on a worker: it reads every byte of every document to
// compare fingerprints, which for large documents would hold the window up.
std::vector<Command> review_commands();

// The window still takes this call while it closes, so the last change is kept.
inline constexpr std::string_view kSaveReviewCommand = "save_review";

}  // namespace qm::commands
