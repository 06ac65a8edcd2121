#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/engine_request.h"
#include "engine/waker.h"

namespace qm::engine {

// A submitted request and what to tell its caller.
struct PendingRequest {
  RequestId id = 0;
  EngineRequest request;
  ProgressCallback on_progress;
  DoneCallback on_done;
  std::atomic<bool> cancel_requested{false};
};

// The requests waiting for an engine and those being served, shared by the
// pool (which adds and cancels) and its engine slots (which take and finish).
class RequestQueue {
 public:
  // A slot's waker, woken when a request arrives, when the request it
  // serves is cancelled, and when the queue closes.
  void add_waker(const Waker& waker);

  // Queues a request and wakes the slots. After close() the request is
  // answered at once with kPoolClosedMessage.
  void add(std::shared_ptr<PendingRequest> pending);

  // The oldest waiting request, now served by the slot that `waker` wakes;
  // nothing when none waits.
  std::shared_ptr<PendingRequest> take(const Waker& waker);

  // Answers the request and forgets it. Only its slot calls this.
  void finish(PendingRequest& pending, Outcome<EngineAnswer> answer);

  // A waiting request is answered with kCancelledMessage at once; a served
  // one is flagged and its slot woken to deal with its engine.
  void cancel(RequestId id);

  // Refuses new requests, answers the waiting ones with kPoolClosedMessage
  // and wakes every slot so it stops.
  void close();
  bool closed() const;

 private:
  struct Served {
    std::shared_ptr<PendingRequest> pending;
    const Waker* waker;
  };

  void wake_all() const;

  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<PendingRequest>> waiting_;
  std::map<RequestId, Served> served_;
  std::vector<const Waker*> wakers_;
  bool closed_ = false;
};

// Calls a caller's callback; whatever it throws stops here, so a faulty
// callback cannot take an engine slot's thread down.
void answer_caller(PendingRequest& pending, Outcome<EngineAnswer> answer);

}  // namespace qm::engine
