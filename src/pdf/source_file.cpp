#include "pdf/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "pdf/document.h"
#include "pdf/fingerprint.h"
#include "util/file_gate.h"
#include "util/os_error.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::pdf {
namespace {

constexpr std::size_t kFirstReadBytes = 1 << 16;
constexpr std::size_t kFingerprintPieceBytes = 1 << 20;

std::string too_large_message() {
  return open_failure_message(kTooLargeReason);
}

// Makes room for `size` bytes without writing them: the read fills them,
// and zeroing a whole file's worth of memory first costs about as much as
// reading it.
void grow_for_reading(std::string& bytes, std::size_t size) {
  bytes.resize_and_overwrite(size, [](char*, std::size_t room) { return room; });
}

// Reads to the end of the file, handing each piece to `digest`, when there
// is one, as it arrives, while it is still in the processor's cache;
// `expected` is the size the metadata gave, which a file still being
// written may outgrow.
Result<std::string> read_to_end(int fd, std::uint64_t expected, Sha256* digest) {
  std::string bytes;
  // One byte more than expected, so the end is seen without growing.
  grow_for_reading(bytes, static_cast<std::size_t>(std::min(expected + 1, kMaxSourceBytes)));
  if (bytes.empty()) grow_for_reading(bytes, kFirstReadBytes);
  std::size_t filled = 0;
  while (true) {
    if (filled == bytes.size()) {
      if (bytes.size() >= kMaxSourceBytes) return fail(too_large_message());
      grow_for_reading(bytes, static_cast<std::size_t>(
                                  std::min<std::uint64_t>(2 * bytes.size(), kMaxSourceBytes)));
    }
    std::size_t room = std::min(bytes.size() - filled, kFingerprintPieceBytes);
    // At an offset of its own: the descriptor may be shared with the app.
    ssize_t got = ::pread(fd, bytes.data() + filled, room, static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(open_failure_message(os_error_text(errno)));
    if (got == 0) break;
    if (digest)
      digest->update(std::string_view(bytes).substr(filled, static_cast<std::size_t>(got)));
    filled += static_cast<std::size_t>(got);
  }
  if (filled >= kMaxSourceBytes) return fail(too_large_message());
  // Not shrunk to fit: that would copy the whole file once more.
  bytes.resize(filled);
  return bytes;
}

// Only a regular file is a PDF; a folder keeps the system's own message.
Result<void> check_kind(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return fail(open_failure_message(os_error_text(EISDIR)));
  if (!S_ISREG(info.st_mode)) return fail(open_failure_message("not a regular file"));
  return {};
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() {
  return std::exchange(fd_, -1);
}

std::string open_failure_message(const std::string& reason) {
  return "Could not open this PDF (" + reason + ").";
}

Result<UniqueFd> open_source_file(const std::string& path) {
  if (FileGate* gate = file_gate()) {
    // The app opened it with the checks below; they are made again on
    // what arrived, which is all an engine can see of the file.
    auto given = gate->open_to_read(path);
    if (!given) return fail(given.error());
    UniqueFd file(given->release());
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return fail(open_failure_message(os_error_text(errno)));
    if (auto kind = check_kind(info); !kind) return fail(kind.error());
    if (static_cast<std::uint64_t>(info.st_size) >= kMaxSourceBytes) {
      return fail(too_large_message());
    }
    return file;
  }
  // Asked before opening too, since some special files (sockets) cannot be
  // opened at all and would fail with a less telling error.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (auto kind = check_kind(info); !kind) return fail(kind.error());
  }
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return fail(open_failure_message(os_error_text(errno)));
  // And after, on what was opened: the path may name something else by now.
  if (::fstat(file.get(), &info) != 0) return fail(open_failure_message(os_error_text(errno)));
  if (auto kind = check_kind(info); !kind) return fail(kind.error());
  if (static_cast<std::uint64_t>(info.st_size) >= kMaxSourceBytes) return fail(too_large_message());

  // A regular file never blocks, but reads should not see EAGAIN either.
  int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return fail(open_failure_message(os_error_text(errno)));
  }
  return file;
}

namespace {

Result<std::string> read_whole_file(const std::string& path, Sha256* digest) {
  auto file = open_source_file(path);
  if (!file) return fail(file.error());
  struct stat info {};
  std::uint64_t expected = ::fstat(file->get(), &info) == 0 && info.st_size > 0
                               ? static_cast<std::uint64_t>(info.st_size)
                               : 0;
  try {
    return read_to_end(file->get(), expected, digest);
  } catch (const std::bad_alloc&) {
    return fail(open_failure_message("there is not enough memory to read the file"));
  }
}

}  // namespace

Result<SourceBytes> read_source(const std::string& path) {
  Sha256 digest;
  auto bytes = read_whole_file(path, &digest);
  if (!bytes) return fail(bytes.error());
  return SourceBytes{std::move(*bytes), digest.hex()};
}

Result<std::string> read_unfingerprinted(const std::string& path) {
  return read_whole_file(path, nullptr);
}

Result<std::string> fingerprint_file(int fd) {
  Sha256 digest;
  std::string piece(kFingerprintPieceBytes, '\0');
  for (off_t at = 0;;) {
    ssize_t got = ::pread(fd, piece.data(), piece.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(open_failure_message(os_error_text(errno)));
    if (got == 0) return digest.hex();
    digest.update(std::string_view(piece).substr(0, static_cast<std::size_t>(got)));
    at += got;
  }
}

std::string changed_source_message(const std::string& path) {
  return valid_utf8(final_component(path)) +
         " changed since it was opened. Open it again and check its redactions.";
}

}  // namespace qm::pdf
