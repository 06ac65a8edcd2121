/*
 * Reads, writes and sets aside the JSON file a review is saved in. Reading goes from the opened
 * descriptor through the size cap and the parser to either a review or a note naming another file,
 * and every failure comes back as a condition with its reason. Writing builds the text first and
 * then replaces the file in one step. The default file is written and set aside under the same
 * lock, and the stamp taken when reading tells whether it is still the same version.
 */
#include "review/review_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pdf/source_file.h"
#include "review/review_paths.h"
#include "review/saved_time.h"
#include "state/kept_aside.h"
#include "state/state_lock.h"
#include "util/atomic_file.h"
#include "util/json_fields.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace qm::review {
namespace {

constexpr std::size_t kMiB = 1 << 20;

// Rounds up, so that one byte over 16 MiB reads as "17 MiB" and a refused size never looks equal
// to the cap.
std::string mib_text(std::uintmax_t bytes) {
  return std::to_string((bytes + kMiB - 1) / kMiB) + " MiB";
}

std::string too_large() {
  return "it is larger than " + mib_text(kReviewFileCap);
}

// The time of change is folded into nanoseconds: 2 s and 5 ns become 2000000005.
// keep_unusable_aside compares this stamp with one from state::stamp_of, so both must be made
// alike.
state::FileStamp stamp_from(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size,
          std::intmax_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// At most kReviewFileCap + 1 bytes, so that a file that grew after it was
// measured is still found too large.
Result<std::string> read_capped(int fd) {
  std::string text;
  char buffer[65536];
  // A text of exactly the cap goes round once more, and only a read of 0 bytes there accepts it.
  while (text.size() <= kReviewFileCap) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(os_error_text(errno));
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return fail(too_large());
}

Result<SavedAs> saved_as_from(FieldReader& fields, const Json& file) {
  std::string named = fields.string("saved_as");
  // A note and a review in one file would leave open which of them counts, so the pair is refused.
  if (fields.ok() && file.contains("review")) {
    fields.fail_with("review file: a note of where the review lives holds no review itself");
  }
  if (!fields.ok()) return fail(fields.error());
  if (auto name = check_review_file_name(named); !name) return fail(name.error());
  return SavedAs{named};
}

Result<SavedReview> saved_review_from(FieldReader& fields) {
  SavedReview saved;
  saved.saved = fields.string("saved");
  if (fields.ok() && !is_saved_time(saved.saved)) {
    fields.fail_with("review file `saved`: expected a time such as \"2026-12-14T16:02:05.123Z\"");
  }
  const Json* review = fields.member("review");
  // The pointer is followed only after this test, since a member that could not be read gives
  // nothing to point at.
  if (!fields.ok()) return fail(fields.error());
  auto read = review_from_json(*review);
  if (!read) return fail(read.error());
  saved.review = std::move(*read);
  return saved;
}

using Content = std::variant<SavedReview, SavedAs>;

// Why a text holds no review file's content.
struct NoContent {
  std::string problem;
  bool damaged;
};

std::unexpected<NoContent> damage(std::string problem) {
  return std::unexpected(NoContent{std::move(problem), true});
}

// A whole review file, or what made it unusable: a file of another kind or
// version is not damaged, only not this program's to read.
std::expected<Content, NoContent> content_from(std::string_view text) {
  auto file = parse_json(text);
  if (!file) return damage(file.error());
  FieldReader fields(*file, "review file");
  std::string format = fields.string("format");
  // Format and version are judged before any other member, because a file of another kind may lack
  // the rest and would wrongly be called damaged. A format that is missing altogether falls
  // through to the damage below.
  if (fields.ok() && format != kReviewFormat) {
    return std::unexpected(NoContent{"it is not a review file", false});
  }
  std::uint64_t version = fields.u64("version");
  if (fields.ok() && version != kReviewVersion) {
    return std::unexpected(NoContent{"it is a review file of version " + std::to_string(version) +
                                         ", which this version of Quillmarch does not know",
                                     false});
  }
  if (!fields.ok()) return damage(fields.error());
  // The presence of "saved_as" alone decides which of the two forms is read.
  Result<Content> content = file->contains("saved_as")
                                ? Result<Content>(saved_as_from(fields, *file))
                                : Result<Content>(saved_review_from(fields));
  if (!content) return damage(content.error());
  return std::move(*content);
}

Json file_head() {
  Json out = json_object(4);
  out["format"] = std::string(kReviewFormat);
  out["version"] = kReviewVersion;
  return out;
}

}  // namespace

ReviewFileRead read_review_file(const std::filesystem::path& path) {
  // Opening without blocking and checking the opened file, not the name,
  // keeps a FIFO from holding the open up and a device from being read.
  pdf::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) {
    int error = errno;
    // Nothing at the path is no failure: the default ReviewFileRead says Missing, with no stamp
    // and no problem.
    if (error == ENOENT || error == ENOTDIR) return {};
    // There is no open file to measure here, so the stamp is taken by name.
    return {state::FileCondition::Unusable, state::stamp_of(path), os_error_text(error), false, {}};
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    return {state::FileCondition::Unusable, std::nullopt, os_error_text(errno), false, {}};
  }
  // The result starts as Unusable and only the last branch makes it Usable, so each branch between
  // has just its reason to give. The kind and size are tested before a byte is read.
  ReviewFileRead read{state::FileCondition::Unusable, stamp_from(info), {}, false, {}};
  if (S_ISDIR(info.st_mode)) {
    read.problem = "it is a folder";
  } else if (!S_ISREG(info.st_mode)) {
    read.problem = "it is not a regular file";
  } else if (static_cast<std::uintmax_t>(info.st_size) > kReviewFileCap) {
    read.problem = too_large();
  } else if (auto text = read_capped(file.get()); !text) {
    read.problem = text.error();
  } else if (auto content = content_from(*text); !content) {
    // The parser quotes what it stopped at, which may be any bytes.
    read.problem = valid_utf8(content.error().problem);
    read.damaged = content.error().damaged;
  } else {
    read.condition = state::FileCondition::Usable;
    read.content = std::move(*content);
  }
  return read;
}

// The paths in the review must be absolute when they come in; stored_for then makes them relative
// to `file`, so the text belongs to that place and not to another.
std::string review_file_text(const Review& review, const std::filesystem::path& file,
                             std::string_view saved) {
  Json out = file_head();
  out["saved"] = std::string(saved);
  out["review"] = to_json(stored_for(review, file));
  return to_compact(out);
}

std::string saved_as_text(const std::filesystem::path& named) {
  Json out = file_head();
  out["saved_as"] = named.string();
  return to_compact(out);
}

Result<void> write_review_file(const std::filesystem::path& path, std::string_view text,
                               FileRole role) {
  // Refused before the lock or the file is touched, so the version already on disk stays.
  if (text.size() > kReviewFileCap) {
    return fail("The review is too large to save (" + mib_text(text.size()) +
                "; a review file holds at most " + mib_text(kReviewFileCap) + ").");
  }
  if (role == FileRole::Named) return replace_file_atomically(path, text);
  auto lock = state::StateLock::acquire(path);  // also makes the folder
  if (!lock) return fail(lock.error());
  return replace_file_atomically(path, text);
}

Result<std::optional<std::filesystem::path>> keep_unusable_aside(const std::filesystem::path& path,
                                                                 const state::FileStamp& read) {
  auto lock = state::StateLock::acquire(path);
  if (!lock) return fail(lock.error());
  // Compared while the lock is held, so that a writer of the default file, which takes the same
  // lock, cannot replace it between this test and the move.
  if (state::stamp_of(path) != read) return std::optional<std::filesystem::path>{};
  return state::keep_aside(path);
}

}  // namespace qm::review
