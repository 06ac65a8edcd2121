/*
 * Keeps the review in the default file as a dated copy before a new one takes its place, and lists
 * such copies for the start screen. Keeping one reads the default file, rewrites its document
 * paths for the copy's folder, writes the copy and then prunes the oldest. The folder itself is
 * the only record: order, age and number all come from the file names, so their fixed-width stamps
 * must go on sorting by time.
 */
#include "review/review_copies.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <variant>

#include "review/review_file.h"
#include "review/review_paths.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace qm::review {
namespace {

constexpr std::string_view kCopyPrefix = "review-";
constexpr std::size_t kNamesShown = 3;

// The length test asks for something between the prefix and the extension, so "review-.quillmarch"
// is not a copy. Other files in the folder are neither listed nor removed.
bool is_copy_name(const std::string& name) {
  return name.starts_with(kCopyPrefix) && name.ends_with(kReviewExtension) &&
         name.size() > kCopyPrefix.size() + kReviewExtension.size();
}

// The copies in the folder, oldest first (their names sort by age).
std::vector<std::filesystem::path> copies_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> copies;
  std::error_code error;
  // A folder that cannot be opened, such as one not made yet, gives an empty list and no error.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error) && is_copy_name(it->path().filename().string())) {
      copies.push_back(it->path());
    }
  }
  std::ranges::sort(copies);
  return copies;
}

// A name after the current UTC time to the millisecond, moved on a
// millisecond at a time past any copy already there.
std::filesystem::path fresh_copy_name(const std::filesystem::path& folder) {
  using namespace std::chrono;
  // Cutting to whole milliseconds first makes the stamp and the one-millisecond steps below agree:
  // each step changes the name.
  auto when = floor<milliseconds>(system_clock::now());
  for (;;) {
    const auto day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss time{when - day};
    char stamp[32];
    std::snprintf(
        stamp, sizeof stamp, "%04d%02u%02u-%02d%02d%02d%03d", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    auto path = folder / (std::string(kCopyPrefix) + stamp + std::string(kReviewExtension));
    std::error_code error;
    // When the file system cannot tell, exists() answers false and the name is taken, so the loop
    // ends and the write reports the trouble.
    if (!std::filesystem::exists(path, error)) return path;
    when += milliseconds{1};
  }
}

// With 12 copies and 10 to keep, i takes 0 and 1, the two oldest.
void keep_newest(const std::filesystem::path& folder) {
  auto copies = copies_in(folder);
  if (copies.size() <= kKeptReviews) return;
  for (std::size_t i = 0; i + kKeptReviews < copies.size(); ++i) {
    std::error_code ignored;  // one left over is removed with the next copy
    std::filesystem::remove(copies[i], ignored);
  }
}

}  // namespace

std::filesystem::path recent_reviews_folder(const std::filesystem::path& default_file) {
  return default_file.parent_path() / "Recent reviews";
}

Result<std::optional<std::filesystem::path>> keep_replaced_review(
    const std::filesystem::path& default_file) {
  auto read = read_review_file(default_file);
  if (read.condition != state::FileCondition::Usable) return std::optional<std::filesystem::path>{};
  auto* saved = std::get_if<SavedReview>(&read.content);
  // A note naming another file is not a SavedReview, so get_if gives null and nothing is copied.
  if (!saved || saved->review.documents.empty()) return std::optional<std::filesystem::path>{};
  const auto folder = recent_reviews_folder(default_file);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return fail("Cannot make the folder " + valid_utf8(folder.string()) + ": " +
                os_error_text(error.value()));
  }
  const auto copy = fresh_copy_name(folder);
  // Stored paths are relative to the file that keeps them: the copy keeps
  // them for its own place.
  const Review review = resolved_from(std::move(saved->review), default_file);
  // The copy carries the review's own time of saving, while its name tells when it was kept. As a
  // Named file it is written without a lock file.
  auto written =
      write_review_file(copy, review_file_text(review, copy, saved->saved), FileRole::Named);
  if (!written) return fail(written.error());
  // Pruning waits until the new copy is written, so a failed write costs no older copy.
  keep_newest(folder);
  return std::optional{copy};
}

std::vector<RecentReview> recent_reviews(const std::filesystem::path& default_file) {
  std::vector<RecentReview> recent;
  auto copies = copies_in(recent_reviews_folder(default_file));
  // Only the newest are read: files put there by hand must not make the
  // start screen wait.
  const std::size_t shown = std::min(copies.size(), kKeptReviews);
  // The list is sorted oldest first, so walking it backwards gives the newest first.
  for (auto it = copies.rbegin(); it != copies.rbegin() + static_cast<std::ptrdiff_t>(shown);
       ++it) {
    auto read = read_review_file(*it);
    // A copy skipped here still counts among those shown: with ten copies and one damaged, nine
    // entries come back.
    if (read.condition != state::FileCondition::Usable) continue;
    auto* saved = std::get_if<SavedReview>(&read.content);
    if (!saved) continue;
    RecentReview entry{*it,
                       saved->saved,
                       saved->review.documents.size(),
                       page_count(saved->review),
                       redaction_count(saved->review),
                       {}};
    for (const auto& document : saved->review.documents) {
      if (entry.names.size() == kNamesShown) break;
      entry.names.push_back(valid_utf8(std::filesystem::path(document.path).filename().string()));
    }
    recent.push_back(std::move(entry));
  }
  return recent;
}

Json to_json(const std::vector<RecentReview>& recent) {
  Json out = Json::array();
  for (const auto& entry : recent) {
    Json summary = json_object(3);
    summary["documents"] = entry.documents;
    summary["pages"] = entry.pages;
    summary["redactions"] = entry.redactions;
    Json item = json_object(4);
    item["path"] = valid_utf8(entry.file.string());
    item["saved"] = entry.saved;
    item["summary"] = std::move(summary);
    Json names = Json::array();
    for (const auto& name : entry.names) names.push_back(name);
    item["names"] = std::move(names);
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace qm::review
