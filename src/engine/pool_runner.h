#pragma once

#include "engine/engine_pool.h"
#include "produce/runner.h"

namespace qm::engine {

// Runs a production's steps on the engines of the pool, side by side: each
// step is the engine op of the same name.
class PoolRunner final : public produce::Runner {
 public:
  explicit PoolRunner(EnginePool& pool) : pool_(pool) {}

  std::size_t width() const override { return pool_.size(); }
  std::unique_ptr<produce::StepSet> open(std::stop_token stop) override;

 private:
  EnginePool& pool_;
};

}  // namespace qm::engine
