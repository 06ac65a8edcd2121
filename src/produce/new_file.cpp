/*
 * Writes the bytes once to a staged file in the target folder, then offers that file one candidate
 * name after another until it is placed.
 */
#include "produce/new_file.h"

#include "produce/naming.h"
#include "util/file_write.h"

namespace qm::produce {

std::expected<std::filesystem::path, WriteFailure> write_new_file(const std::filesystem::path& dir,
                                                                  std::string_view base,
                                                                  std::string_view ext,
                                                                  std::string_view bytes) {
  auto first = dir / candidate_name(base, ext, 1);
  auto staged = StagedFile::write(dir, bytes);
  if (!staged) return std::unexpected(WriteFailure{first, staged.error()});

  for (std::uint64_t counter = 1; counter <= kMaxNameTries; ++counter) {
    auto candidate = dir / candidate_name(base, ext, counter);
    auto placed = staged->place(candidate);
    // An error other than a taken name ends the search at once and is reported with the name being
    // tried; running out of names is reported with the first.
    if (!placed) return std::unexpected(WriteFailure{candidate, placed.error()});
    if (*placed == StagedFile::Placement::Placed) return candidate;
  }
  return std::unexpected(WriteFailure{first, names_taken_reason(base, ext)});
}

}  // namespace qm::produce
