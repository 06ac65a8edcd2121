#include "state/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "util/uuid.h"

namespace qm::state {
namespace {

constexpr const char* kTemporarySuffix = ".tmp.";

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

State fresh_state() {
  State state;
  state.install_id = uuid_v4();
  return state;
}

State load_state(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return fresh_state();

  if (auto text = read_whole_file(path)) {
    if (auto json = parse_json(*text)) {
      if (auto state = state_from_json(*json)) return *state;
    }
  }
  std::filesystem::path aside = path;
  aside += ".bad";
  std::filesystem::rename(path, aside, error);
  return fresh_state();
}

std::string state_file_text(const State& state) {
  return to_json(state).dump(2);
}

bool write_state_file(const std::filesystem::path& path, const std::string& text) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);

  std::string temporary = path.string() + kTemporarySuffix + "XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  bool written = write_all(fd, text) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Make the rename itself durable.
  int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

void remove_stale_temporaries(const std::filesystem::path& path) {
  // Another process may be saving right now; only files untouched for a
  // while are leftovers.
  const auto cutoff = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
  std::error_code error;
  std::string prefix = path.filename().string() + kTemporarySuffix;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
    if (!entry.path().filename().string().starts_with(prefix)) continue;
    auto modified = std::filesystem::last_write_time(entry.path(), error);
    if (!error && modified < cutoff) std::filesystem::remove(entry.path(), error);
  }
}

}  // namespace qm::state
