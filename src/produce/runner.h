#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "util/error.h"
#include "util/json.h"
#include "util/result.h"

namespace qm::produce {

// One step of a production (see production_steps.h): its name and arguments.
struct StepRequest {
  std::string step;
  Json args = Json::object();
};

// Called with each progress event of a step, on whatever thread runs it; it
// must return quickly.
using StepProgress = std::function<void(const Json& event)>;

// Steps that one production runs side by side: it submits them under tags
// of its own and takes their answers one at a time, in the order they come.
// A stop request on the token the set was opened with cancels every step
// still running, which then answers kCancelledMessage; so does the end of
// the set, which waits for every answer.
//
// Only the thread that owns the set calls its members.
class StepSet {
 public:
  using Tag = std::size_t;
  struct Answer {
    Tag tag = 0;
    Outcome<Json> value;
  };

  virtual ~StepSet() = default;

  virtual void submit(Tag tag, StepRequest request, StepProgress on_progress = {}) = 0;

  // The next answer; the caller must have a step outstanding.
  virtual Answer next() = 0;

  virtual std::size_t outstanding() = 0;

  // Cancels every step submitted and not yet taken with next(), and every
  // step submitted from now on.
  virtual void cancel_all() = 0;

  // Submits one step and waits for it; the set must have no other.
  Outcome<Json> run(StepRequest request, StepProgress on_progress = {});
};

// Where a production's steps run: the engine processes in the product, or
// this process in tests that want none. Whichever runs them, a job gives
// the same files, byte for byte.
class Runner {
 public:
  virtual ~Runner() = default;

  // How many steps run at once, which is how finely work is shared out.
  virtual std::size_t width() const = 0;

  virtual std::unique_ptr<StepSet> open(std::stop_token stop) = 0;
};

}  // namespace qm::produce
