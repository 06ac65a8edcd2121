/*
 * Lets a production drive its steps through the engine pool: a step's name and arguments become an
 * engine request, and the engine's answer comes back under the same tag, reduced to its value or
 * its error. Each opened set has a request set of its own, while the pool behind them is shared.
 */
#include "engine/pool_runner.h"

#include "engine/request_set.h"

namespace qm::engine {
namespace {

class PoolSteps final : public produce::StepSet {
 public:
  PoolSteps(EnginePool& pool, std::stop_token stop) : requests_(pool, std::move(stop)) {}

  void submit(Tag tag, produce::StepRequest request, produce::StepProgress on_progress) override {
    requests_.submit(tag, {std::move(request.step), std::move(request.args), {}},
                     std::move(on_progress));
  }

  Answer next() override {
    auto [tag, answer] = requests_.next();
    if (!answer) return {tag, failure(std::move(answer.error()))};
    return {tag, std::move(answer->value)};
  }

  std::size_t outstanding() override { return requests_.outstanding(); }

  void cancel_all() override { requests_.cancel_all(); }

 private:
  RequestSet requests_;
};

}  // namespace

std::unique_ptr<produce::StepSet> PoolRunner::open(std::stop_token stop) {
  return std::make_unique<PoolSteps>(pool_, std::move(stop));
}

}  // namespace qm::engine
