#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace qm {

// A file written in full under a temporary name in its folder and flushed
// to the disk, waiting to be given its own name. Readers never see a
// partial file under that name, whether the writer fails, the disk fills or
// the process is killed; a staged file dropped before it is placed removes
// its temporary.
class StagedFile {
 public:
  // Writes every byte to a new temporary file in `folder`. The error is the
  // system's description with its number, e.g. "No space left on device
  // (os error 28)".
  static Result<StagedFile> write(const std::filesystem::path& folder, std::string_view bytes);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();

  enum class Placement { Placed, NameTaken };

  // Gives the file the name `path`, in the folder it was written in, unless
  // something already has that name: then the file stays staged and the
  // answer is NameTaken. An existing file is never replaced.
  Result<Placement> place(const std::filesystem::path& path);

 private:
  explicit StagedFile(std::filesystem::path temporary) : temporary_(std::move(temporary)) {}

  std::filesystem::path temporary_;  // empty once placed
};

// The prefix of the temporary names StagedFile writes under, which a
// production folder may still hold after a kill.
inline constexpr std::string_view kStagedFilePrefix = ".writing-";

// Names `temporary` as `path` only if `path` is free: 0, or the error
// number (EEXIST when the name is taken).
int rename_without_replacing(const std::filesystem::path& temporary,
                             const std::filesystem::path& path);

// Flushes the folder's entries, so a file just named in it stays named
// after a crash. Failures are ignored: the file itself is already safe.
void sync_folder(const std::filesystem::path& folder);

}  // namespace qm
