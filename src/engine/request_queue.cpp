/*
 * Passes requests from the threads that submit them to the engine slots that serve them, under one
 * mutex. A request sits in waiting_ until take() records it in served_, and finish() removes it
 * from there; add(), cancel() and close() answer the ones that no slot took. Callbacks run after
 * the mutex is released, so one that calls back into the queue does not deadlock.
 */
#include "engine/request_queue.h"

#include <algorithm>

#include "engine/engine_messages.h"

namespace qm::engine {

void answer_caller(PendingRequest& pending, Outcome<EngineAnswer> answer) {
  if (!pending.on_done) return;
  try {
    pending.on_done(std::move(answer));
  } catch (...) {
    // The caller's own fault; the engine slot carries on.
  }
}

void RequestQueue::add_waker(const Waker& waker) {
  std::scoped_lock lock(mutex_);
  wakers_.push_back(&waker);
}

void RequestQueue::add(std::shared_ptr<PendingRequest> pending) {
  {
    std::scoped_lock lock(mutex_);
    if (!closed_) waiting_.push_back(std::move(pending));
  }
  // The move into waiting_ leaves this pointer null, so it is still set only when the queue was
  // closed.
  if (pending) {
    answer_caller(*pending, fail(std::string(kPoolClosedMessage)));
    return;
  }
  wake_all();
}

std::shared_ptr<PendingRequest> RequestQueue::take(const Waker& waker) {
  std::scoped_lock lock(mutex_);
  if (closed_ || waiting_.empty()) return nullptr;
  auto pending = std::move(waiting_.front());
  waiting_.pop_front();
  // Recorded under the lock that took it off waiting_, so cancel() cannot look between the two and
  // miss it.
  served_[pending->id] = {pending, &waker};
  return pending;
}

void RequestQueue::finish(PendingRequest& pending, Outcome<EngineAnswer> answer) {
  {
    std::scoped_lock lock(mutex_);
    // Erased before the answer goes out, so a late cancel() of this id finds nothing and wakes no
    // slot.
    served_.erase(pending.id);
  }
  answer_caller(pending, std::move(answer));
}

void RequestQueue::cancel(RequestId id) {
  std::shared_ptr<PendingRequest> dropped;
  {
    std::scoped_lock lock(mutex_);
    auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                                [&](const auto& pending) { return pending->id == id; });
    if (waiting != waiting_.end()) {
      dropped = std::move(*waiting);
      waiting_.erase(waiting);
    } else if (auto served = served_.find(id); served != served_.end()) {
      served->second.pending->cancel_requested = true;
      served->second.waker->wake();
    }
  }
  if (dropped)
    answer_caller(*dropped, failure(ErrorKind::Cancelled, std::string(kCancelledMessage)));
}

void RequestQueue::close() {
  std::deque<std::shared_ptr<PendingRequest>> dropped;
  {
    std::scoped_lock lock(mutex_);
    closed_ = true;
    dropped.swap(waiting_);
  }
  for (auto& pending : dropped) answer_caller(*pending, fail(std::string(kPoolClosedMessage)));
  wake_all();
}

bool RequestQueue::closed() const {
  std::scoped_lock lock(mutex_);
  return closed_;
}

void RequestQueue::wake_all() const {
  std::scoped_lock lock(mutex_);
  for (const Waker* waker : wakers_) waker->wake();
}

}  // namespace qm::engine
