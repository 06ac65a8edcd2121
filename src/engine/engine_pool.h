#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <vector>

#include "engine/engine_request.h"
#include "engine/engine_slot.h"
#include "engine/pool_config.h"
#include "engine/request_queue.h"

namespace qm::engine {

// The app's PDF engines: a few engine processes that serve requests one at
// a time each, in order of submission, with a watchdog per engine.
//
// A request fails without harm to the others when its engine
//   - makes no progress for the configured timeout (killed; "{file}, page
//     {n}: the PDF engine stopped responding, so this file cannot be
//     processed."),
//   - or dies ("{file}, page {n}: the PDF engine stopped unexpectedly (SIGSEGV)"),
// and when it is cancelled ("The production was cancelled."). A fresh
// engine takes the place of one that was lost or killed.
//
// Every member may be called from any thread. Callbacks run on the pool's
// threads: they may submit and cancel, but must not wait for an answer or
// destroy the pool, which would wait for the very thread they run on.
class EnginePool {
 public:
  // Starts config.engines engines and waits for the first one's handshake,
  // whose failure is the error ("Could not load the PDF engine: {reason}").
  static Result<std::unique_ptr<EnginePool>> start(PoolConfig config);

  EnginePool(const EnginePool&) = delete;
  EnginePool& operator=(const EnginePool&) = delete;
  // Answers every request still waiting or running with kPoolClosedMessage,
  // then kills and reaps every engine.
  ~EnginePool();

  // Queues the request for the next idle engine. `on_done` is called
  // exactly once, also when the pool closes first.
  RequestId submit(EngineRequest request, ProgressCallback on_progress, DoneCallback on_done);

  // Submits and waits for the answer: for worker threads, which may block.
  Outcome<EngineAnswer> run(EngineRequest request, ProgressCallback on_progress = {});

  // Drops a request: a waiting one at once; a running one's engine is asked
  // to stop and killed when it has not answered within the grace. The
  // request answers kCancelledMessage. An unknown or answered id is ignored.
  void cancel(RequestId id);

  std::size_t size() const { return slots_.size(); }

  // The process ids of the engines running now.
  std::vector<pid_t> engine_pids() const;

 private:
  explicit EnginePool(PoolConfig config) : config_(std::move(config)) {}

  const PoolConfig config_;
  RequestQueue queue_;
  std::atomic<RequestId> next_id_{1};
  std::vector<std::unique_ptr<EngineSlot>> slots_;  // after the queue, so they go first
};

}  // namespace qm::engine
