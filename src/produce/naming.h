#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "produce/job.h"
#include "util/result.h"

namespace qm::produce {

// How many names a counter tries, "base" to "base (10000)", before it gives
// up: a folder that full is a fault of its own, and a name the system cuts
// short (a NUL inside it) would otherwise be counted past forever.
inline constexpr std::uint64_t kMaxNameTries = 10000;

// prefix, n padded with zeros to at least `digits` digits, suffix.
std::string bates_label(const Bates& bates, std::uint64_t n);

// The name with each of \ / : * ? " < > | replaced by "_" and every control
// character (see is_control) left out; nothing else changes.
std::string sanitize_file_name(std::string_view name);

// "base.ext" for counter 1, "base (n).ext" after; without an extension no dot.
std::string candidate_name(std::string_view base, std::string_view ext, std::uint64_t counter);

// Why no name was found: every candidate up to the last one is taken.
std::string names_taken_reason(std::string_view base, std::string_view ext);

// The first of dir/base.ext, dir/base (2).ext, dir/base (3).ext, … that
// does not exist; without an extension the candidates carry no dot. Fails
// after kMaxNameTries taken names.
Result<std::filesystem::path> unique_path(const std::filesystem::path& dir, std::string_view base,
                                          std::string_view ext);

// Creates a new folder dir/base, or dir/base (2), … when taken, with any
// missing parents of dir. The folder itself is created exclusively, so two
// productions started together never share one.
// The error is "Cannot create the output folder {folder}: {os error}".
Result<std::filesystem::path> create_unique_folder(const std::filesystem::path& dir,
                                                   std::string_view base);

// The final component without its last dot and what follows; a name whose
// only dot leads it is kept whole. Invalid UTF-8 reads as U+FFFD.
std::string file_stem(std::string_view path);

// The text cut to at most `max_bytes` bytes by taking out its middle, which
// "…" then marks, at character boundaries; text that fits is unchanged.
std::string shorten_middle(std::string_view text, std::size_t max_bytes);

// The longest produced file name stem (before cleaning, the counter and
// ".pdf") that fits both the file system's limit on a name and the
// system's limit on a path, for files in a folder named `folder_name`
// (or with its counter) inside `out_dir`. Fails when `out_dir` leaves too
// little room for a useful name, with the folder-creation message.
Result<std::size_t> output_name_budget(const std::filesystem::path& out_dir,
                                       std::string_view folder_name);

// The name of a produced file before cleaning, at most `max_bytes` bytes:
// the Bates range from `first` to `last` when naming by Bates (the first
// label alone for fewer than two pages), otherwise "{stem} (produced)".
// What must be cut comes out of the middle of the stem, or of each label's
// prefix and suffix, so the numbers and " (produced)" stay whole.
std::string output_name(const Job& job, std::string_view source_path, std::uint64_t first,
                        std::uint64_t last, int pages, std::size_t max_bytes);

}  // namespace qm::produce
