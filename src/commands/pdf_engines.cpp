/*
 * Starts the engine pool at most once, under a lock, and keeps the result, success or failure, for
 * every later call.
 */
#include "commands/pdf_engines.h"

namespace qm::commands {

PdfEngines::~PdfEngines() {
  // The thread uses this object's mutex and pool, so it must end before the members are destroyed.
  if (background_.joinable()) background_.join();
}

Result<engine::EnginePool*> PdfEngines::pool() {
  std::scoped_lock lock(mutex_);
  if (!pool_) pool_.emplace(engine::EnginePool::start(config_));
  if (!*pool_) return fail(pool_->error());
  return pool_->value().get();
}

void PdfEngines::start_in_background(std::function<void(Result<void>)> started) {
  if (background_.joinable()) return;
  background_ = std::thread([this, started = std::move(started)] {
    auto pool = this->pool();
    if (!started) return;
    if (!pool) {
      started(fail(pool.error()));
    } else {
      started({});
    }
  });
}

bool PdfEngines::start_attempted() const {
  std::scoped_lock lock(mutex_);
  return pool_.has_value();
}

}  // namespace qm::commands
