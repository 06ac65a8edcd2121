#pragma once

#include <cstdint>
#include <string>

#include "util/result.h"

namespace qm::pdf {

// An operating-system file descriptor, closed when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  int get() const { return fd_; }
  int release();

 private:
  int fd_ = -1;
};

// Opens a PDF for reading. Only a regular file is accepted: opening a FIFO
// would wait for a writer and reading a device may never end, so the file
// is opened without blocking and checked before anything is read. A file
// of kMaxSourceBytes or more is refused too. The error is the final message
// ("Could not open this PDF (...).").
Result<UniqueFd> open_source_file(const std::string& path);

// A file of this size or more cannot be handed to the engine, whose
// file-access record carries a 32-bit length.
inline constexpr std::uint64_t kMaxSourceBytes = std::uint64_t{1} << 32;
inline constexpr const char* kTooLargeReason = "files of 4 GiB or more are not supported";

// Every byte of a source file, read once, with their fingerprint.
struct SourceBytes {
  std::string bytes;
  std::string sha256;  // 64 lower-case hexadecimal digits
};

// Reads the whole file at `path`. The error is the final message.
Result<SourceBytes> read_source(const std::string& path);

// The same without the fingerprint, for files nobody holds to one (the
// batches a production joins).
Result<std::string> read_unfingerprinted(const std::string& path);

// The fingerprint of an open file's bytes, read from its start in pieces,
// so a file of any size costs no more memory than one piece. The error is
// the final message.
Result<std::string> fingerprint_file(int fd);

// "Could not open this PDF ({reason})."
std::string open_failure_message(const std::string& reason);

// "{file name} changed since it was opened. ..." for a source whose bytes no
// longer match the fingerprint taken when it was opened.
std::string changed_source_message(const std::string& path);

}  // namespace qm::pdf
