#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "engine/engine_pool.h"

namespace qm::engine {

// Requests that one caller runs on the pool side by side: it submits them
// under tags of its own and takes their answers one at a time, in the
// order they come. A stop request cancels every request still running, so
// each answers at once or soon after (kCancelledMessage); so does the end
// of the set, which waits for every answer, since the pool's callbacks
// refer to it.
//
// Only the thread that owns the set calls its members.
class RequestSet {
 public:
  using Tag = std::size_t;
  struct Answer {
    Tag tag = 0;
    Outcome<EngineAnswer> answer;
  };

  RequestSet(EnginePool& pool, std::stop_token stop);
  RequestSet(const RequestSet&) = delete;
  RequestSet& operator=(const RequestSet&) = delete;
  ~RequestSet();

  void submit(Tag tag, EngineRequest request, ProgressCallback on_progress = {});

  // The next answer; the caller must have a request outstanding.
  Answer next();

  // Submits one request and waits for it; the set must have no other.
  Outcome<EngineAnswer> run(EngineRequest request, ProgressCallback on_progress = {});

  std::size_t outstanding();

  // Cancels the request, unless it has answered already.
  void cancel(Tag tag);

  // Cancels every request submitted and not yet taken with next(), and
  // every request submitted from now on.
  void cancel_all();

 private:
  void answered(Tag tag, Outcome<EngineAnswer> answer);

  EnginePool& pool_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  // Under mutex_: a stop may come on any thread, answers on the pool's.
  std::map<Tag, RequestId> running_;              // submitted and not yet taken
  std::map<Tag, Outcome<EngineAnswer>> answers_;  // arrived and not yet taken
  std::vector<Tag> arrival_;                      // their order
  bool cancelling_ = false;
  // Last: it may call cancel_all() as soon as it exists.
  std::stop_callback<std::function<void()>> on_stop_;
};

}  // namespace qm::engine
