#pragma once

#include "produce/runner.h"

namespace qm::produce {

// Runs a production's steps one at a time in this process, in the order
// they were submitted, each when its answer is asked for: the same steps,
// on the same arguments, as the engines run. For tests that want no
// processes and for a front end without engines.
class InProcessRunner final : public Runner {
 public:
  std::size_t width() const override { return 1; }
  std::unique_ptr<StepSet> open(std::stop_token stop) override;
};

}  // namespace qm::produce
