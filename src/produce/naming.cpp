#include "produce/naming.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "util/os_error.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kProducedTail = " (produced)";
constexpr std::string_view kPdfExtension = "pdf";
// Below this many bytes a produced name would no longer say what it is.
constexpr std::size_t kMinNameBudget = 48;

bool is_taken(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::string folder_failure(const std::filesystem::path& folder, const std::string& reason) {
  return "Cannot create the output folder " + valid_utf8(folder.string()) + ": " + reason;
}

bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The counter and the extension a produced file's stem must leave room for.
std::size_t counter_and_extension_bytes() {
  return candidate_name("", kPdfExtension, kMaxNameTries).size();
}

// The file system's limit on one name in `dir`, asked of its nearest
// folder that exists; the usual 255 bytes when it cannot say.
std::size_t name_limit(const std::filesystem::path& dir) {
  std::filesystem::path at = dir.empty() ? "." : dir;
  while (!is_taken(at) && at.has_relative_path()) at = at.parent_path();
  long limit = ::pathconf(at.c_str(), _PC_NAME_MAX);
  if (limit <= 0 || limit > NAME_MAX) return NAME_MAX;
  return static_cast<std::size_t>(limit);
}

std::string padded_number(const Bates& bates, std::uint64_t n) {
  std::string number = std::to_string(n);
  if (bates.digits > number.size()) number.insert(0, bates.digits - number.size(), '0');
  return number;
}

// A label of at most `max_bytes` bytes: its number whole, its prefix and
// suffix shortened as much as they must be, the suffix to no more than half
// of the room left.
std::string fitted_label(const Bates& bates, std::uint64_t n, std::size_t max_bytes) {
  std::string number = padded_number(bates, n);
  std::size_t room = max_bytes > number.size() ? max_bytes - number.size() : 0;
  std::size_t suffix_room = std::min(bates.suffix.size(), room / 2);
  std::size_t prefix_room = std::min(bates.prefix.size(), room - suffix_room);
  suffix_room = std::min(bates.suffix.size(), room - prefix_room);
  return shorten_middle(bates.prefix, prefix_room) + number +
         shorten_middle(bates.suffix, suffix_room);
}

}  // namespace

std::string bates_label(const Bates& bates, std::uint64_t n) {
  return bates.prefix + padded_number(bates, n) + bates.suffix;
}

std::string sanitize_file_name(std::string_view name) {
  // A control character would break a listing, a log row or a terminal
  // that shows the name; it carries nothing a reader of the name needs.
  std::string out = without_controls(name);
  for (char& c : out) {
    switch (c) {
      case '\\':
      case '/':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  return out;
}

std::string candidate_name(std::string_view base, std::string_view ext, std::uint64_t counter) {
  std::string name(base);
  if (counter > 1) name += " (" + std::to_string(counter) + ")";
  if (!ext.empty()) {
    name += '.';
    name += ext;
  }
  return name;
}

std::string names_taken_reason(std::string_view base, std::string_view ext) {
  return "every name up to \"" + valid_utf8(candidate_name(base, ext, kMaxNameTries)) +
         "\" is taken";
}

Result<std::filesystem::path> unique_path(const std::filesystem::path& dir, std::string_view base,
                                          std::string_view ext) {
  for (std::uint64_t counter = 1; counter <= kMaxNameTries; ++counter) {
    auto candidate = dir / candidate_name(base, ext, counter);
    if (!is_taken(candidate)) return candidate;
  }
  return fail("No free name in " + valid_utf8(dir.string()) + ": " + names_taken_reason(base, ext));
}

Result<std::filesystem::path> create_unique_folder(const std::filesystem::path& dir,
                                                   std::string_view base) {
  std::error_code parents_failed;
  std::filesystem::create_directories(dir, parents_failed);
  for (std::uint64_t counter = 1; counter <= kMaxNameTries; ++counter) {
    auto candidate = dir / candidate_name(base, "", counter);
    if (::mkdir(candidate.c_str(), 0777) == 0) return candidate;
    int error = errno;
    if (error == EEXIST) continue;
    // A folder on the way that could not be made is the real cause; the
    // missing parent it leaves would only be a consequence.
    if (parents_failed && error == ENOENT) {
      return fail(folder_failure(candidate, os_error_text(parents_failed.value())));
    }
    return fail(folder_failure(candidate, os_error_text(error)));
  }
  return fail(folder_failure(dir / candidate_name(base, "", 1), names_taken_reason(base, "")));
}

std::string file_stem(std::string_view path) {
  std::string name = final_component(path);
  auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return valid_utf8(name);
}

std::string shorten_middle(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  auto head_of = [&](std::size_t bytes) {
    while (bytes > 0 && is_continuation_byte(text[bytes])) --bytes;
    return std::string(text.substr(0, bytes));
  };
  if (max_bytes < kEllipsis.size()) return head_of(max_bytes);
  std::size_t keep = max_bytes - kEllipsis.size();
  std::size_t tail = text.size() - keep / 2;
  while (tail < text.size() && is_continuation_byte(text[tail])) ++tail;
  return head_of(keep - keep / 2) + std::string(kEllipsis) + std::string(text.substr(tail));
}

Result<std::size_t> output_name_budget(const std::filesystem::path& out_dir,
                                       std::string_view folder_name) {
  std::size_t reserved = counter_and_extension_bytes();
  std::size_t limit = name_limit(out_dir);
  std::size_t by_name = limit > reserved ? limit - reserved : 0;
  // The longest the folder's path can get, counter included, and the
  // separator before the file's name.
  auto folder = out_dir / candidate_name(folder_name, "", kMaxNameTries);
  std::size_t used = folder.string().size() + 1 + reserved;
  std::size_t by_path = PATH_MAX - 1 > used ? PATH_MAX - 1 - used : 0;
  std::size_t budget = std::min(by_name, by_path);
  if (budget < kMinNameBudget) {
    return fail(folder_failure(out_dir / folder_name, os_error_text(ENAMETOOLONG)));
  }
  return budget;
}

std::string output_name(const Job& job, std::string_view source_path, std::uint64_t first,
                        std::uint64_t last, int pages, std::size_t max_bytes) {
  if (job.bates.enabled && job.name_by_bates) {
    if (pages < 2) return fitted_label(job.bates, first, max_bytes);
    std::size_t each = (max_bytes - 1) / 2;
    return fitted_label(job.bates, first, each) + "-" + fitted_label(job.bates, last, each);
  }
  std::size_t stem_room = max_bytes > kProducedTail.size() ? max_bytes - kProducedTail.size() : 0;
  return shorten_middle(file_stem(source_path), stem_room) + std::string(kProducedTail);
}

}  // namespace qm::produce
