#include "review/review_session.h"

#include <cerrno>
#include <chrono>
#include <variant>

#include "review/review_copies.h"
#include "review/review_file.h"
#include "review/review_paths.h"
#include "review/saved_time.h"
#include "state/state_file.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace qm::review {
namespace {

// Another copy of the program may replace an unusable default file while
// this one decides to keep it aside; the new version is read instead, a
// few times at most.
constexpr int kReadAttempts = 3;

std::string shown(const std::filesystem::path& path) {
  return valid_utf8(path.string());
}

FileRole role_of(const std::filesystem::path& file, const std::filesystem::path& default_file) {
  return same_file(file, default_file) ? FileRole::Default : FileRole::Named;
}

// Saves killed mid-write leave their temporary files beside the review.
void tidy(const std::filesystem::path& file) {
  state::remove_stale_temporaries(file);
}

// Why an unusable file cannot be used, as the user is told: what the
// reader of a damaged file stopped at means nothing to them.
std::string reason(const ReviewFileRead& read) {
  return read.damaged ? "it is damaged" : read.problem;
}

// The review a named file holds, or why it holds none.
Result<SavedReview> review_in(const std::filesystem::path& file) {
  tidy(file);
  auto read = read_review_file(file);
  if (read.condition == state::FileCondition::Missing) return fail(os_error_text(ENOENT));
  if (read.condition == state::FileCondition::Unusable) return fail(reason(read));
  if (auto* saved = std::get_if<SavedReview>(&read.content)) return std::move(*saved);
  return fail("it names another file instead of holding a review");
}

using DefaultContent = std::optional<std::variant<SavedReview, SavedAs>>;

// What the default file holds: nothing, a review, or a note naming the
// file that holds it. An unusable file is kept aside, and the error says
// where, so the next save starts afresh and nothing of the old is lost.
Result<DefaultContent> default_content(const std::filesystem::path& file) {
  tidy(file);
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    auto read = read_review_file(file);
    if (read.condition == state::FileCondition::Missing) return DefaultContent{};
    if (read.condition == state::FileCondition::Usable)
      return DefaultContent{std::move(read.content)};
    const std::string unusable = "The saved review " + shown(file) +
                                 (read.damaged ? " is damaged and could not be opened"
                                               : " cannot be used (" + read.problem + ")");
    if (!read.stamp) return fail(unusable + ".");
    auto kept = keep_unusable_aside(file, *read.stamp);
    if (!kept) return fail(unusable + ", and it could not be kept aside: " + kept.error());
    if (*kept) return fail(unusable + "; it was kept aside as " + shown(**kept) + ".");
  }
  return fail("The saved review " + shown(file) + " kept changing while it was read.");
}

}  // namespace

std::filesystem::path ReviewSession::file_meant(const std::filesystem::path& default_file,
                                                const ReviewTarget& target) const {
  switch (target.kind) {
    case ReviewTarget::Kind::InUse:
      return named_.value_or(default_file);
    case ReviewTarget::Kind::Default:
      return default_file;
    case ReviewTarget::Kind::Named:
      return target.named;
  }
  return default_file;
}

void ReviewSession::use(const std::filesystem::path& default_file,
                        const std::filesystem::path& file) {
  if (role_of(file, default_file) == FileRole::Default) {
    named_.reset();
  } else {
    named_ = file;
  }
}

Result<std::optional<LoadedReview>> ReviewSession::load(const std::filesystem::path& default_file,
                                                        const ReviewTarget& target) {
  std::filesystem::path file;
  {
    std::scoped_lock guard(mutex_);
    file = file_meant(default_file, target);
  }
  SavedReview saved;
  bool followed_note = false;
  if (role_of(file, default_file) == FileRole::Named) {
    auto review = review_in(file);
    if (!review) return fail("Cannot open the review " + shown(file) + ": " + review.error() + ".");
    saved = std::move(*review);
  } else {
    bool kept_elsewhere = false;
    {
      std::scoped_lock guard(mutex_);
      kept_elsewhere = !hold_.keeps(default_file);
    }
    if (kept_elsewhere) return std::optional<LoadedReview>{};
    auto content = default_content(file);
    if (!content) return fail(content.error());
    if (!*content) {
      std::scoped_lock guard(mutex_);
      use(default_file, file);
      return std::optional<LoadedReview>{};
    }
    if (auto* note = std::get_if<SavedAs>(&**content)) {
      file = note->file;
      auto review = review_in(file);
      if (!review) {
        return fail("The review in progress was saved as " + shown(file) +
                    ", which cannot be opened: " + review.error() + ".");
      }
      saved = std::move(*review);
      followed_note = true;
    } else {
      saved = std::get<SavedReview>(std::move(**content));
    }
  }
  // Checking the documents reads all their bytes: no lock is held for it.
  auto loaded = loaded_from(file, std::move(saved));
  if (!loaded) return fail("Cannot open the review " + shown(file) + ": " + loaded.error() + ".");
  std::scoped_lock guard(mutex_);
  use(default_file, file);
  if (followed_note) noted_ = file;
  return std::optional{std::move(*loaded)};
}

Result<ReviewSession::Saved> ReviewSession::save(const std::filesystem::path& default_file,
                                                 const Review& review, const ReviewTarget& target,
                                                 SaveKind kind) {
  std::scoped_lock guard(mutex_);
  Saved saved{file_meant(default_file, target), saved_time_text(std::chrono::system_clock::now())};
  const FileRole role = role_of(saved.file, default_file);
  // A named file's first save puts a note in place of the default file's
  // review, which is kept just the same.
  if (kind == SaveKind::StartNew) {
    auto kept = keep_replaced_review(default_file);
    if (!kept) {
      return fail(
          "The new review was not saved, so as not to replace the last one, which could "
          "not be kept: " +
          kept.error());
    }
  }
  auto written =
      write_review_file(saved.file, review_file_text(review, saved.file, saved.saved), role);
  if (!written) return fail(written.error());
  use(default_file, saved.file);
  if (role == FileRole::Default) {
    noted_.reset();
    return saved;
  }
  if (noted_ && same_file(*noted_, saved.file)) return saved;
  auto noted = write_review_file(default_file, saved_as_text(saved.file), FileRole::Default);
  if (!noted) {
    return fail("The review was saved as " + shown(saved.file) +
                ", but the next start cannot be told to continue it: " + noted.error());
  }
  noted_ = saved.file;
  return saved;
}

}  // namespace qm::review
