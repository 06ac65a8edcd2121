/*
 * Runs one step to its end by submitting it and taking the next answer.
 */
#include "produce/runner.h"

namespace qm::produce {

Outcome<Json> StepSet::run(StepRequest request, StepProgress on_progress) {
  submit(0, std::move(request), std::move(on_progress));
  return next().value;
}

}  // namespace qm::produce
