#include "state/state_file.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "util/atomic_file.h"
#include "util/uuid.h"

namespace qm::state {
namespace {

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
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
  return replace_file_atomically(path, text).has_value();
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
