#include "state/store.h"

#include "state/state_file.h"

namespace qm::state {

Store::Store(std::filesystem::path path, State state)
    : path_(std::move(path)), state_(std::move(state)) {}

State Store::snapshot() const {
  std::scoped_lock lock(mutex_);
  return state_;
}

void Store::save() const {
  // Held for the write, so that two saves never interleave and each writes
  // the state of its own moment.
  std::scoped_lock lock(mutex_);
  write_state_file(path_, state_file_text(state_));
}

void Store::set_output_root(std::optional<std::string> root) {
  {
    std::scoped_lock lock(mutex_);
    state_.output_root = std::move(root);
  }
  save();
}

void Store::set_telemetry(bool allowed) {
  {
    std::scoped_lock lock(mutex_);
    state_.telemetry = allowed;
  }
  save();
}

void Store::insert_report(Report report) {
  {
    std::scoped_lock lock(mutex_);
    state_.history.insert(state_.history.begin(), std::move(report));
    if (state_.history.size() > kHistoryLimit) state_.history.resize(kHistoryLimit);
  }
  save();
}

void Store::forget_production(const std::string& folder) {
  {
    std::scoped_lock lock(mutex_);
    std::erase_if(state_.history, [&](const Report& report) { return report.folder == folder; });
  }
  save();
}

}  // namespace qm::state
