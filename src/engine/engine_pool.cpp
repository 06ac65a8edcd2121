/*
 * Feeds the engine slots through one shared queue: submit() adds a request with its callbacks
 * under a fresh id, and a free slot's thread takes it and answers through on_done. run() is
 * submit() with a future to block on.
 */
#include "engine/engine_pool.h"

#include <algorithm>
#include <future>

#include "engine/engine_messages.h"

namespace qm::engine {

Result<std::unique_ptr<EnginePool>> EnginePool::start(PoolConfig config) {
  std::unique_ptr<EnginePool> pool(new EnginePool(std::move(config)));
  // Shared with the first slot's thread, which may still be leaving
  // set_value() when this thread wakes and returns.
  auto first_start = std::make_shared<std::promise<Result<void>>>();
  auto started = first_start->get_future();
  // With no slot at all, started.get() below would wait for ever.
  unsigned count = std::clamp(pool->config_.engines, kMinEngines, kMaxEngines);
  for (unsigned index = 0; index < count; ++index) {
    EngineSlot::StartReport report;
    if (index == 0) report = [first_start](Result<void> result) { first_start->set_value(result); };
    pool->slots_.push_back(std::make_unique<EngineSlot>(pool->config_, pool->queue_, report));
  }
  // On failure the pool's destructor runs here, closing the queue and joining the slots already
  // made.
  if (auto result = started.get(); !result) return fail(result.error());
  return pool;
}

EnginePool::~EnginePool() {
  // Slot threads loop until the queue closes and clear() joins them, so the opposite order would
  // hang.
  queue_.close();
  slots_.clear();
}

RequestId EnginePool::submit(EngineRequest request, ProgressCallback on_progress,
                             DoneCallback on_done) {
  auto pending = std::make_shared<PendingRequest>();
  pending->id = next_id_++;
  pending->request = std::move(request);
  pending->on_progress = std::move(on_progress);
  pending->on_done = std::move(on_done);
  // Read now, because the move below empties pending.
  RequestId id = pending->id;
  queue_.add(std::move(pending));
  return id;
}

Outcome<EngineAnswer> EnginePool::run(EngineRequest request, ProgressCallback on_progress) {
  // Shared because std::function needs a copyable callable and a promise can only be moved.
  auto done = std::make_shared<std::promise<Outcome<EngineAnswer>>>();
  auto answer = done->get_future();
  submit(std::move(request), std::move(on_progress),
         [done](Outcome<EngineAnswer> result) { done->set_value(std::move(result)); });
  return answer.get();
}

void EnginePool::cancel(RequestId id) {
  queue_.cancel(id);
}

std::vector<pid_t> EnginePool::engine_pids() const {
  std::vector<pid_t> pids;
  for (const auto& slot : slots_) {
    if (auto pid = slot->engine_pid()) pids.push_back(*pid);
  }
  return pids;
}

}  // namespace qm::engine
