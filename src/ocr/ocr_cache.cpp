#include "ocr/ocr_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "pdf/source_file.h"
#include "platform/known_folders.h"
#include "util/atomic_file.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace qm::ocr {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEntrySuffix = ".ocr";
// A temporary file this old was left by a process killed mid-write; no
// write takes this long.
constexpr auto kAbandonedAfter = std::chrono::hours(1);

std::optional<fs::path> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

// The whole file when it is a regular file of at most `limit` bytes. A
// special file placed at the entry's name never blocks the reader.
std::optional<std::string> read_small_file(const pdf::UniqueFd& opened, std::size_t limit) {
  struct stat info {};
  if (opened.get() < 0 || ::fstat(opened.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > limit) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::read(opened.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;  // shortened while we read: not the entry we measured
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

struct EntryFile {
  fs::path path;
  fs::file_time_type used;
  std::uintmax_t size;
};

bool is_entry_name(const std::string& name) {
  return name.size() > kEntrySuffix.size() && name.ends_with(kEntrySuffix);
}

bool is_temporary_name(const std::string& name) {
  return name.find(std::string(kEntrySuffix) + ".tmp.") != std::string::npos;
}

}  // namespace

fs::path default_cache_folder() {
  fs::path base;
  if (auto cache = absolute_variable("XDG_CACHE_HOME")) {
    base = *cache;
  } else if (auto home = absolute_variable("HOME")) {
    base = *home / ".cache";
  } else {
    base = platform::temporary_folder();
  }
  return base / "Quillmarch" / "ocr";
}

std::optional<RecognizedPage> OcrCache::load(const CacheKey& key) const {
  if (!usable_key(key)) return std::nullopt;
  fs::path path = folder_ / entry_file_name(key);
  pdf::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  auto bytes = read_small_file(file, kMaxEntryBytes);
  if (!bytes) return std::nullopt;
  auto page = decode_entry(*bytes, key);
  // The time of last use orders entries for removal.
  if (page) ::futimens(file.get(), nullptr);
  return page;
}

Result<void> OcrCache::store(const CacheKey& key, const RecognizedPage& page) const {
  if (!usable_key(key)) return fail("This reading cannot be kept: its key is not usable.");
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error) {
    return fail("Cannot create the folder " + valid_utf8(folder_.string()) + ": " +
                os_error_text(error.value()));
  }
  // Readings hold the documents' text: for the user's eyes only.
  ::chmod(folder_.c_str(), S_IRWXU);
  fs::path path = folder_ / entry_file_name(key);
  // Written by the engine itself, in the one folder its sandbox lets it write.
  if (auto written = replace_own_file_atomically(path, encode_entry(key, page)); !written) {
    return written;
  }
  trim(path);
  return {};
}

void OcrCache::trim(const fs::path& keep) const {
  std::error_code error;
  std::vector<EntryFile> entries;
  std::uintmax_t total = 0;
  auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    std::error_code ignored;
    if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
    auto used = it->last_write_time(ignored);
    if (ignored) continue;
    if (is_temporary_name(name)) {
      if (now - used > kAbandonedAfter) fs::remove(it->path(), ignored);
      continue;
    }
    if (!is_entry_name(name)) continue;
    auto size = it->file_size(ignored);
    if (ignored) continue;
    entries.push_back({it->path(), used, size});
    total += size;
  }
  if (total <= capacity_) return;

  std::sort(entries.begin(), entries.end(),
            [](const EntryFile& a, const EntryFile& b) { return a.used < b.used; });
  for (const EntryFile& entry : entries) {
    if (total <= capacity_) break;
    if (entry.path == keep) continue;
    std::error_code ignored;
    // Another process may have removed it first; either way it is gone.
    fs::remove(entry.path, ignored);
    total -= entry.size;
  }
}

}  // namespace qm::ocr
