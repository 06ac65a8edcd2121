/*
 * Runs each change as lock, re-read, modify and write, and serves snapshots that notice when
 * another process has replaced the file. The mutex orders the threads of this process and the
 * StateLock orders processes; a change takes the mutex first. The file stamps in synced_ and
 * examined_ decide when the file has to be parsed again.
 */
#include "state/store.h"

#include "state/kept_aside.h"
#include "state/state_lock.h"

namespace qm::state {

Store::Store(std::filesystem::path path, State state)
    : path_(std::move(path)), state_(std::move(state)) {}

void Store::adopt(StateFileRead& read) const {
  state_ = std::move(read.state);
  synced_ = read.stamp;
}

void Store::follow_file() const {
  auto now = stamp_of(path_);
  if (!now || now == synced_ || now == examined_) return;
  auto read = read_state_file(path_);
  // Records the stamp that came with the read rather than `now`, since the file may have been
  // replaced between the two calls.
  examined_ = read.stamp;
  if (read.condition == FileCondition::Usable) adopt(read);
}

Result<void> Store::catch_up_with_file() {
  auto now = stamp_of(path_);
  // examined_ is not consulted here: an unusable file that a snapshot already looked at must still
  // be read and kept aside before a write replaces it.
  if (now && now == synced_) return {};
  auto read = read_state_file(path_);
  switch (read.condition) {
    case FileCondition::Missing:
      return {};
    case FileCondition::Usable:
      adopt(read);
      return {};
    case FileCondition::Unusable:
      if (auto kept = keep_aside(path_); !kept) return fail(kept.error());
      return {};
  }
  return {};
}

Result<void> Store::change(const std::function<void(State&)>& apply) {
  std::scoped_lock guard(mutex_);
  auto lock = StateLock::acquire(path_);
  if (!lock) {
    // Writing without the lock could overwrite another copy's change, so this one stays in memory.
    follow_file();
    apply(state_);
    return fail(lock.error());
  }
  auto current = catch_up_with_file();
  apply(state_);
  // Stops before the write when the unusable file could not be kept aside, so that file is not
  // overwritten.
  if (!current) return current;
  auto written = write_state_file(path_, state_file_text(state_));
  if (!written) return written;
  synced_ = stamp_of(path_);
  return {};
}

State Store::snapshot() const {
  std::scoped_lock guard(mutex_);
  follow_file();
  return state_;
}

Result<void> Store::save() {
  return change([](State&) {});
}

Result<void> Store::set_output_root(std::optional<std::string> root) {
  return change([&](State& state) { state.output_root = std::move(root); });
}

Result<void> Store::set_telemetry(bool allowed) {
  return change([&](State& state) { state.telemetry = allowed; });
}

Result<void> Store::set_reason_codes(std::vector<produce::Reason> reasons) {
  return change([&](State& state) { state.reason_codes = std::move(reasons); });
}

Result<void> Store::insert_report(Report report) {
  return change([&](State& state) {
    state.history.insert(state.history.begin(), std::move(report));
    // The newest report is at the front, so cutting the tail drops the one inserted longest ago.
    if (state.history.size() > kHistoryLimit) state.history.resize(kHistoryLimit);
  });
}

Result<void> Store::forget_production(const std::string& folder) {
  return change([&](State& state) {
    std::erase_if(state.history, [&](const Report& report) { return report.folder == folder; });
  });
}

}  // namespace qm::state
