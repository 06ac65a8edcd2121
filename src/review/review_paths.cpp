#include "review/review_paths.h"

#include "util/unicode.h"

namespace qm::review {
namespace {

std::filesystem::path folder_of(const std::filesystem::path& review_file) {
  return review_file.parent_path().lexically_normal();
}

}  // namespace

std::filesystem::path default_review_file(const std::filesystem::path& state_file) {
  return state_file.parent_path() / "review.json";
}

Result<void> check_review_file_name(std::string_view path) {
  std::filesystem::path file(path);
  std::string name = file.filename().string();
  if (file.is_absolute() && name.size() > kReviewExtension.size() &&
      name.ends_with(kReviewExtension)) {
    return {};
  }
  return fail("a review file must be an absolute path ending in " + std::string(kReviewExtension) +
              ": " + valid_utf8(path));
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  return a.lexically_normal() == b.lexically_normal();
}

std::string stored_path(const std::string& document, const std::filesystem::path& review_file) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(document, error);
  if (error) return document;
  std::filesystem::path below =
      absolute.lexically_normal().lexically_relative(folder_of(review_file));
  bool is_below = !below.empty() && below != "." && *below.begin() != "..";
  return is_below ? below.string() : absolute.string();
}

std::string resolved_path(const std::string& stored, const std::filesystem::path& review_file) {
  std::filesystem::path path(stored);
  if (path.is_absolute()) return stored;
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
