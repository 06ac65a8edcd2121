/*
 * Collects the answers that the pool's callbacks deliver and hands them to one waiting owner.
 * submit() notes the pool's id in running_, answered() stores the answer and its tag and signals
 * arrived_, and next() takes the oldest one and forgets its tag. A tag in running_ but not in
 * answers_ is thus still unanswered, which is the test that cancelling and the destructor use.
 */
#include "engine/request_set.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace qm::engine {

RequestSet::RequestSet(EnginePool& pool, std::stop_token stop)
    : pool_(pool), on_stop_(std::move(stop), std::function<void()>([this] { cancel_all(); })) {}

RequestSet::~RequestSet() {
  cancel_all();
  std::unique_lock lock(mutex_);
  // With tags 0 and 1 in running_ and only 1 answered, this waits on for 0; answers nobody took
  // count as arrived.
  arrived_.wait(lock, [&] {
    return std::ranges::all_of(running_,
                               [&](const auto& entry) { return answers_.contains(entry.first); });
  });
}

void RequestSet::submit(Tag tag, EngineRequest request, ProgressCallback on_progress) {
  // Called without the lock, because an answer that comes before this returns goes through
  // answered(), which takes mutex_.
  RequestId id =
      pool_.submit(std::move(request), std::move(on_progress),
                   [this, tag](Outcome<EngineAnswer> answer) { answered(tag, std::move(answer)); });
  bool cancelling;
  {
    std::lock_guard lock(mutex_);
    running_[tag] = id;
    cancelling = cancelling_;
  }
  // A stop that came while the request was on its way finds it now.
  if (cancelling) pool_.cancel(id);
}

RequestSet::Answer RequestSet::next() {
  std::unique_lock lock(mutex_);
  arrived_.wait(lock, [&] { return !arrival_.empty(); });
  // Arrival order, not tag order: if 2 answers before 0, 2 is returned first.
  Tag tag = arrival_.front();
  arrival_.erase(arrival_.begin());
  auto answer = answers_.extract(tag);
  running_.erase(tag);
  return {tag, std::move(answer.mapped())};
}

Outcome<EngineAnswer> RequestSet::run(EngineRequest request, ProgressCallback on_progress) {
  constexpr Tag kOnly = 0;
  submit(kOnly, std::move(request), std::move(on_progress));
  return next().answer;
}

std::size_t RequestSet::outstanding() {
  std::lock_guard lock(mutex_);
  // Counts answers that arrived but were not taken, so a loop calling next() until this is zero
  // gets them all.
  return running_.size();
}

void RequestSet::cancel(Tag tag) {
  std::optional<RequestId> id;
  {
    std::lock_guard lock(mutex_);
    auto running = running_.find(tag);
    if (running != running_.end() && !answers_.contains(tag)) id = running->second;
  }
  if (id) pool_.cancel(*id);
}

void RequestSet::cancel_all() {
  std::vector<RequestId> ids;
  {
    std::lock_guard lock(mutex_);
    cancelling_ = true;
    for (const auto& [tag, id] : running_) {
      if (!answers_.contains(tag)) ids.push_back(id);
    }
  }
  // Outside the lock: the pool answers a waiting request at once, through answered().
  for (RequestId id : ids) pool_.cancel(id);
}

void RequestSet::answered(Tag tag, Outcome<EngineAnswer> answer) {
  // Notified under the lock: once it is released the set may be gone.
  std::lock_guard lock(mutex_);
  answers_.insert_or_assign(tag, std::move(answer));
  arrival_.push_back(tag);
  arrived_.notify_all();
}

}  // namespace qm::engine
