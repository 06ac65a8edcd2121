/*
 * Settles where review files live, what they may be called and how document paths are written in
 * them. It works on the paths as text and asks the file system nothing. Storing and resolving are
 * opposites and must be given the same review file, or relative paths lead elsewhere.
 */
#include "review/review_paths.h"

#include <algorithm>
#include <cctype>

#include "util/unicode.h"

namespace qm::review {
namespace {

std::filesystem::path folder_of(const std::filesystem::path& review_file) {
  return review_file.parent_path().lexically_normal();
}

// File choosers and other systems may give the extension in capitals.
bool has_review_extension(std::string_view name) {
  // The name must be at least as long as the extension, or the subtraction wraps round and substr
  // throws; check_review_file_name tests the length first.
  auto tail = name.substr(name.size() - kReviewExtension.size());
  return std::equal(tail.begin(), tail.end(), kReviewExtension.begin(), [](char a, char b) {
    // Only the name's letter is lowered, so kReviewExtension must stay in lower case.
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

std::filesystem::path default_review_file(const std::filesystem::path& state_file) {
  return state_file.parent_path() / "review.json";
}

Result<void> check_review_file_name(std::string_view path) {
  std::filesystem::path file(path);
  std::string name = file.filename().string();
  if (file.is_absolute() && name.size() > kReviewExtension.size() && has_review_extension(name)) {
    return {};
  }
  return fail("a review file must be an absolute path ending in " + std::string(kReviewExtension) +
              ": " + valid_utf8(path));
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  return a.lexically_normal() == b.lexically_normal();
}

Result<void> check_absolute_paths(const Review& review) {
  for (std::size_t at = 0; at < review.documents.size(); ++at) {
    const std::string& path = review.documents[at].path;
    if (!std::filesystem::path(path).is_absolute()) {
      return fail("document " + std::to_string(at + 1) +
                  " `path`: expected an absolute path, found " +
                  to_compact(Json(valid_utf8(path))));
    }
  }
  return {};
}

std::string stored_path(const std::string& document, const std::filesystem::path& review_file) {
  std::filesystem::path below =
      std::filesystem::path(document).lexically_normal().lexically_relative(folder_of(review_file));
  // For "/m/r.quillmarch", "/m/a/x.pdf" gives "a/x.pdf" and is stored so, while "/n/x.pdf" gives
  // "../n/x.pdf" and stays absolute. The empty test comes first because an empty path has no first
  // component to look at.
  bool is_below = !below.empty() && below != "." && *below.begin() != "..";
  return is_below ? below.string() : document;
}

std::string resolved_path(const std::string& stored, const std::filesystem::path& review_file) {
  std::filesystem::path path(stored);
  if (path.is_absolute()) return stored;
  // In the folder "/m", "a/x.pdf" becomes "/m/a/x.pdf". Normalizing lets "a/../x.pdf" and "x.pdf"
  // come out equal, which the search for duplicates relies on.
  return (folder_of(review_file) / path).lexically_normal().string();
}

Review stored_for(Review review, const std::filesystem::path& review_file) {
  for (Document& document : review.documents) {
    document.path = stored_path(document.path, review_file);
  }
  return review;
}

Review resolved_from(Review review, const std::filesystem::path& review_file) {
  for (Document& document : review.documents) {
    document.path = resolved_path(document.path, review_file);
  }
  return review;
}

}  // namespace qm::review
