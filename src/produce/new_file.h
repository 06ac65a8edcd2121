#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace qm::produce {

// What went wrong writing a new file, and at which path.
struct WriteFailure {
  std::filesystem::path path;
  std::string reason;  // the system's description with its number, or why no name was free
};

// Writes the bytes as a new file named dir/base.ext, or dir/base (2).ext and
// so on when a name is taken, and answers its path. The bytes are flushed
// to the disk under a temporary name first and only then named, so the
// folder never holds a partial file under a produced name, and a file that
// appears meanwhile under a chosen name is never replaced.
std::expected<std::filesystem::path, WriteFailure> write_new_file(const std::filesystem::path& dir,
                                                                  std::string_view base,
                                                                  std::string_view ext,
                                                                  std::string_view bytes);

}  // namespace qm::produce
