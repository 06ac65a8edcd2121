#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "state/records.h"
#include "state/state_file.h"
#include "util/result.h"

namespace qm::state {

// The one shared holder of the state within a process. Several running
// copies of the program share the file, so the file is the authority:
// every change is a read-modify-write of it under the state lock (re-read
// it if another copy replaced it, apply the one change, write it
// atomically), and a snapshot re-reads it when another copy replaced it.
//
// A change whose save fails still holds in memory for the rest of the run,
// and the next successful save writes it, unless another copy replaces the
// file first; the change answers the save's error so the user knows.
class Store {
 public:
  // `state` is used until the file at `path` is read, and whenever there
  // is no usable file.
  Store(std::filesystem::path path, State state);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The current state; costs one stat of the file unless another copy
  // replaced it.
  State snapshot() const;

  // Brings the state up to date with the file and writes it back: at
  // start-up this creates the file with a fresh state, or keeps an
  // unusable one aside (see keep_aside) and replaces it.
  [[nodiscard]] Result<void> save();

  // Each of these changes the state and saves it; the error is the save's.
  [[nodiscard]] Result<void> set_output_root(std::optional<std::string> root);
  [[nodiscard]] Result<void> set_telemetry(bool allowed);
  [[nodiscard]] Result<void> set_reason_codes(std::vector<produce::Reason> reasons);
  [[nodiscard]] Result<void> insert_report(Report report);
  [[nodiscard]] Result<void> forget_production(const std::string& folder);

 private:
  Result<void> change(const std::function<void(State&)>& apply);
  // Without the state lock: adopts a usable file that another copy wrote.
  void follow_file() const;
  // Under the state lock: also keeps an unusable file aside.
  Result<void> catch_up_with_file();
  void adopt(StateFileRead& read) const;

  std::filesystem::path path_;
  mutable std::mutex mutex_;
  mutable State state_;
  // The version of the file that state_ was read from or written to.
  mutable std::optional<FileStamp> synced_;
  // The last version follow_file read, usable or not, so an unusable file
  // is not parsed again on every snapshot.
  mutable std::optional<FileStamp> examined_;
};

}  // namespace qm::state
