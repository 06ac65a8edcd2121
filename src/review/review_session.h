#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "review/loaded_review.h"
#include "review/review_hold.h"
#include "review/review_record.h"
#include "util/result.h"

namespace qm::review {

// Which review file a command means.
struct ReviewTarget {
  enum class Kind {
    InUse,    // the file saves go to now
    Default,  // the file beside the state file
    Named,    // a file the user picked
  };
  Kind kind = Kind::InUse;
  std::filesystem::path named{};
};

// Whether a save goes on with the review the file holds, or starts a new
// review in its place, which first keeps the one it replaces in the
// default file as a copy (see review_copies.h).
enum class SaveKind { Continue, StartNew };

// Where saved reviews go. Saves go to the default file beside the state
// file until the user saves the review as, or opens, a named file, and to
// that file from then on, for the rest of the run. So that the next start
// continues where this run left off, the default file then holds a note
// naming that file (see review_file.h) in place of a review.
class ReviewSession {
 public:
  struct Saved {
    std::filesystem::path file;
    std::string saved;  // see saved_time.h
  };

  ReviewSession() = default;
  ReviewSession(const ReviewSession&) = delete;
  ReviewSession& operator=(const ReviewSession&) = delete;

  // `default_file` is the file beside the state file.
  //
  // Reads a review; nothing when the default file is meant and holds none,
  // or when another running copy keeps it (see review_hold.h).
  // The default file, when unusable, is kept aside (see keep_unusable_aside)
  // and the error says where; a named file is never moved, and an unusable
  // one is only refused. The file read (for the default file's note, the
  // file it names) is where saves go from then on.
  Result<std::optional<LoadedReview>> load(const std::filesystem::path& default_file,
                                           const ReviewTarget& target);

  // Writes the review, paths stored for the file, atomically; the file is
  // where saves go from then on. A new review, which replaces the default
  // file's review (a named one by a note), is written only once the
  // replaced one is kept.
  Result<Saved> save(const std::filesystem::path& default_file, const Review& review,
                     const ReviewTarget& target, SaveKind kind = SaveKind::Continue);

 private:
  std::filesystem::path file_meant(const std::filesystem::path& default_file,
                                   const ReviewTarget& target) const;
  void use(const std::filesystem::path& default_file, const std::filesystem::path& file);

  mutable std::mutex mutex_;
  // The named file in use; nothing while the default file is.
  std::optional<std::filesystem::path> named_;
  // The named file this run last noted in the default file.
  std::optional<std::filesystem::path> noted_;
  ReviewHold hold_;
};

}  // namespace qm::review
