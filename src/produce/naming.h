#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "produce/job.h"
#include "util/result.h"

namespace qm::produce {

// prefix, n padded with zeros to at least `digits` digits, suffix.
std::string bates_label(const Bates& bates, std::uint64_t n);

// The name with each of \ / : * ? " < > | replaced by "_"; nothing else changes.
std::string sanitize_file_name(std::string_view name);

// The first of dir/base.ext, dir/base (2).ext, dir/base (3).ext, … that
// does not exist; without an extension the candidates carry no dot.
std::filesystem::path unique_path(const std::filesystem::path& dir, std::string_view base,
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

// The name of a produced file before cleaning: the Bates range when naming by
// Bates, otherwise "{stem} (produced)".
std::string output_name(const Job& job, std::string_view source_path, std::string_view first_label,
                        std::string_view last_label, int pages);

}  // namespace qm::produce
