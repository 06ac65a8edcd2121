/*
 * Keeps a stop source for each production under one mutex, so that one cancel can reach them all.
 */
#include "commands/running_productions.h"

namespace qm::commands {

std::shared_ptr<RunningProductions::Entry> RunningProductions::add() {
  std::scoped_lock lock(mutex_);
  std::uint64_t id = next_id_++;
  std::stop_source stop;
  running_.emplace(id, stop);
  return std::make_shared<Entry>(*this, id, stop.get_token());
}

std::size_t RunningProductions::stop_all() {
  std::scoped_lock lock(mutex_);
  // Stop callbacks run right here with the lock held, so none may call add, remove or stop_all.
  for (auto& [id, stop] : running_) stop.request_stop();
  return running_.size();
}

void RunningProductions::remove(std::uint64_t id) {
  std::scoped_lock lock(mutex_);
  running_.erase(id);
}

}  // namespace qm::commands
