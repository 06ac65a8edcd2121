#include "state/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <tuple>

#include "state/kept_aside.h"
#include "state/state_lock.h"
#include "util/atomic_file.h"
#include "util/uuid.h"

namespace qm::state {
namespace {

FileStamp stamp_from(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size,
          std::intmax_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// At most kStateFileCap + 1 bytes, so that a file that grows past its size
// at open, or lies about it, is still found too large.
std::optional<std::string> read_capped(int fd) {
  std::string text;
  char buffer[65536];
  while (text.size() <= kStateFileCap) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return std::nullopt;
}

// Drops the entries of the top-level "history" array past kHistoryLimit
// while the text is parsed, so an overlong history never occupies memory.
class HistoryCap {
 public:
  bool operator()(int depth, Json::parse_event_t event, const Json& parsed) {
    if (event == Json::parse_event_t::key && depth == 1) in_history_ = parsed == "history";
    bool ends_entry = event == Json::parse_event_t::object_end ||
                      event == Json::parse_event_t::array_end ||
                      event == Json::parse_event_t::value;
    if (in_history_ && depth == 2 && ends_entry) return ++entries_ <= kHistoryLimit;
    return true;
  }

 private:
  bool in_history_ = false;
  std::size_t entries_ = 0;
};

std::optional<State> parse_state(std::string_view text) {
  auto json = parse_json(text, HistoryCap());
  if (!json) return std::nullopt;
  auto state = state_from_json(*json);
  if (!state) return std::nullopt;
  return std::move(*state);
}

}  // namespace

std::optional<FileStamp> stamp_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return stamp_from(info);
}

StateFileRead read_state_file(const std::filesystem::path& path) {
  // Opening without blocking and checking the opened file, not the name,
  // keeps a FIFO from holding the open up and a device from being read.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return {FileCondition::Unusable, stamp_of(path), {}};
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return {FileCondition::Unusable, std::nullopt, {}};
  StateFileRead read{FileCondition::Unusable, stamp_from(info), {}};
  if (!S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) > kStateFileCap)
    return read;

  auto text = read_capped(file.get());
  if (!text) return read;
  if (auto state = parse_state(*text)) {
    read.condition = FileCondition::Usable;
    read.state = std::move(*state);
  }
  return read;
}

State fresh_state() {
  State state;
  state.install_id = uuid_v4();
  return state;
}

State load_state(const std::filesystem::path& path) {
  auto read = read_state_file(path);
  if (read.condition == FileCondition::Usable) return std::move(read.state);
  if (read.condition == FileCondition::Unusable) {
    // Another copy may have replaced the file meanwhile; only the version
    // found unusable is moved.
    if (auto lock = StateLock::acquire(path); lock && stamp_of(path) == read.stamp) {
      std::ignore = keep_aside(path);  // still unusable: a fresh state either way
    }
  }
  return fresh_state();
}

std::string state_file_text(const State& state) {
  return to_pretty(to_json(state));
}

Result<void> write_state_file(const std::filesystem::path& path, const std::string& text) {
  std::error_code ignored;  // a folder that cannot be made fails the write
  std::filesystem::create_directories(path.parent_path(), ignored);
  return replace_file_atomically(path, text);
}

void remove_stale_temporaries(const std::filesystem::path& path) {
  // Another process may be saving right now; only files untouched for a
  // while are leftovers.
  const auto cutoff = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
  std::error_code error;
  std::string prefix = temporary_prefix(path);
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
    if (!entry.path().filename().string().starts_with(prefix)) continue;
    auto modified = std::filesystem::last_write_time(entry.path(), error);
    if (!error && modified < cutoff) std::filesystem::remove(entry.path(), error);
  }
}

}  // namespace qm::state
