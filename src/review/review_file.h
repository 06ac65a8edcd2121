#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "review/review_record.h"
#include "state/state_file.h"
#include "util/result.h"

// The review file: UTF-8 JSON text of at most kReviewFileCap bytes, written
// compactly (a long review is mostly rectangles), holding one object:
//
//   {"format":"quillmarch-review","version":1,
//    "saved":"2026-12-14T16:02:05.123Z","review":REVIEW}
//
// REVIEW is described in review_record.h; its document paths are stored as
// review_paths.h says (relative below the file's folder, else absolute);
// "saved" is the time of the save in UTC (see saved_time.h). The default
// file beside the state file may instead hold a note that the review in
// progress lives in a file the user named, which is then read in its place:
//
//   {"format":"quillmarch-review","version":1,
//    "saved_as":"/home/ana/Matters/Acme/acme.quillmarch"}
//
// A file with another format or version, duplicate members, nesting deeper
// than JSON text allows here, bytes that are not UTF-8 or anything after
// the object is unusable.
namespace qm::review {

// Far beyond any honest review (some ninety thousand scan hits fit); a larger
// file is unusable, and a larger review is refused before it is written,
// so that no save produces a file that cannot be read back.
inline constexpr std::uintmax_t kReviewFileCap = 16 * 1024 * 1024;

inline constexpr std::string_view kReviewFormat = "quillmarch-review";
inline constexpr std::uint64_t kReviewVersion = 1;

// A saved review, document paths as the file stores them.
struct SavedReview {
  Review review;
  std::string saved;
};

// The note that the review lives in a named file.
struct SavedAs {
  std::filesystem::path file;
};

struct ReviewFileRead {
  state::FileCondition condition = state::FileCondition::Missing;
  std::optional<state::FileStamp> stamp;  // of the version read
  std::string problem;                    // why it is unusable
  // Unusable because its text does not read as a review file: the problem
  // then is what the reader stopped at, meant for whoever repairs it, not
  // for the user, who is told the file is damaged.
  bool damaged = false;
  std::variant<SavedReview, SavedAs> content;
};

// Reads a review file without changing anything. Only a regular file is
// read: a FIFO, device or folder at the path is unusable and is opened
// without blocking, never read from.
ReviewFileRead read_review_file(const std::filesystem::path& path);

// The text of a review file for a review whose document paths are
// absolute, stored for that file.
std::string review_file_text(const Review& review, const std::filesystem::path& file,
                             std::string_view saved);

// The text of the note that the review lives in `named`.
std::string saved_as_text(const std::filesystem::path& named);

// The default file beside the state file, or a file the user named.
enum class FileRole { Default, Named };

// Replaces the file's content atomically (see replace_file_atomically).
// Text larger than kReviewFileCap is refused. The default file is written
// under the lock beside it, so that a copy of the program keeping it aside
// never moves a version another has just written, and its folder is made
// when missing; a named file is never kept aside and gets no lock file in
// the user's folder.
Result<void> write_review_file(const std::filesystem::path& path, std::string_view text,
                               FileRole role);

// Keeps an unusable file aside (see state::keep_aside) when it is still the
// version that was read, and answers the name it is kept under; nothing
// when another copy has replaced the file meanwhile.
Result<std::optional<std::filesystem::path>> keep_unusable_aside(const std::filesystem::path& path,
                                                                 const state::FileStamp& read);

}  // namespace qm::review
