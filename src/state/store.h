#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "state/records.h"

namespace qm::state {

inline constexpr std::size_t kHistoryLimit = 200;

// The one shared holder of the state. Every change is made under the lock
// and followed by a save of the whole file; the in-memory state is the
// authority for the run, the file is only written.
class Store {
 public:
  Store(std::filesystem::path path, State state);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::filesystem::path& path() const { return path_; }
  State snapshot() const;

  // Writes the current state to the file. Failures are ignored: the next
  // save tries again.
  void save() const;

  // Each of these changes the state, then saves it.
  void set_output_root(std::optional<std::string> root);
  void set_telemetry(bool allowed);
  void insert_report(Report report);
  void forget_production(const std::string& folder);

 private:
  std::filesystem::path path_;
  mutable std::mutex mutex_;
  State state_;
};

}  // namespace qm::state
