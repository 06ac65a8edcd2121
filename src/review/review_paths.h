#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "review/review_record.h"
#include "util/result.h"

namespace qm::review {

// What a review file the user names ends in.
inline constexpr std::string_view kReviewExtension = ".quillmarch";

// The review in progress when the user has named no file for it:
// "review.json" beside the state file.
std::filesystem::path default_review_file(const std::filesystem::path& state_file);

// A file a review may be saved as: an absolute path whose name ends in
// kReviewExtension, in any case, after at least one other character. The error reads
// "a review file must be an absolute path ending in .quillmarch: {path}".
Result<void> check_review_file_name(std::string_view path);

// Whether two paths name the same review file, compared as written (after
// removing "." and ".." components), never through the file system.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Every document path is absolute, as a review sent to be saved must have
// them: a relative one would be read from whichever folder the program
// happened to start in. The error reads "document 2 `path`: expected an
// absolute path, found \"a.pdf\"".
Result<void> check_absolute_paths(const Review& review);

// A review file stores a document's (absolute) path relative to the file's
// folder when the document sits below that folder, so that a matter folder
// holding both can be moved or shared; any other path is stored as it is.
// Symbolic links are not followed: "below" is decided on the paths as
// written.
std::string stored_path(const std::string& document, const std::filesystem::path& review_file);

// The absolute path a stored one names: a relative one is taken from the
// review file's folder; an absolute one is kept as it is.
std::string resolved_path(const std::string& stored, const std::filesystem::path& review_file);

// The review with every document path stored for, or resolved from, the
// review file.
Review stored_for(Review review, const std::filesystem::path& review_file);
Review resolved_from(Review review, const std::filesystem::path& review_file);

}  // namespace qm::review
