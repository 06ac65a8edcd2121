#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

// Reviews that a new one replaced in the default file, kept as dated review
// files in a folder beside it, so that starting a new review never loses
// the one in progress. Each copy is an ordinary review file (review_file.h)
// named "review-20261219-174605123.quillmarch" after the UTC time it was
// kept, so the names sort by age; only the newest kKeptReviews stay.
namespace qm::review {

inline constexpr std::size_t kKeptReviews = 10;

// "Recent reviews" beside the default file.
std::filesystem::path recent_reviews_folder(const std::filesystem::path& default_file);

// Copies the review the default file holds, when it holds one with at least
// one document, into the folder, and removes the copies beyond the newest
// kKeptReviews. Answers the copy, or nothing when there was nothing to keep
// (no file, an empty review, or a note naming a file the user keeps).
Result<std::optional<std::filesystem::path>> keep_replaced_review(
    const std::filesystem::path& default_file);

struct RecentReview {
  std::filesystem::path file;
  std::string saved;  // when it was last saved, see saved_time.h
  std::size_t documents = 0;
  std::size_t pages = 0;
  std::size_t redactions = 0;
  std::vector<std::string> names;  // the first few documents' file names
};

// The copies, newest first; one that cannot be read is left out.
std::vector<RecentReview> recent_reviews(const std::filesystem::path& default_file);

// recent_reviews' answer: [{"path", "saved", "summary": {"documents",
// "pages", "redactions"}, "names": [..]}, ...]
Json to_json(const std::vector<RecentReview>& recent);

}  // namespace qm::review
