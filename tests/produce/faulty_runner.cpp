/*
 * Wraps the in-process runner's step set and damages each produced file between its step's answer
 * and the caller's receipt of it. Submissions are noted by tag, so that next can tell which
 * answers name a produced file.
 */
#include "produce/faulty_runner.h"

#include <map>

#include "fixtures/pdf_writer.h"
#include "pdf/fingerprint.h"
#include "produce/produced_file.h"
#include "produce/production_json.h"
#include "produce/production_steps.h"

namespace qm::testing {
namespace {

class FaultySteps final : public produce::StepSet {
 public:
  FaultySteps(std::unique_ptr<produce::StepSet> inner, const FaultInjection& faults)
      : inner_(std::move(inner)), faults_(faults) {}

  void submit(Tag tag, produce::StepRequest request, produce::StepProgress on_progress) override {
    // The answer carries only the tag, so the step's name is kept here, before the request is
    // moved away.
    steps_[tag] = request.step;
    if (faults_.on_submit) faults_.on_submit(request.step);
    inner_->submit(tag, std::move(request), std::move(on_progress));
  }

  Answer next() override {
    Answer answer = inner_->next();
    if (answer.value && steps_[answer.tag] == produce::kDocumentStep) damage(*answer.value);
    return answer;
  }

  std::size_t outstanding() override { return inner_->outstanding(); }
  void cancel_all() override { inner_->cancel_all(); }

 private:
  // The produced file the answer names, damaged as the faults say.
  void damage(Json& written) {
    auto path = produce::path_from_json(written["path"]);
    if (!path) return;
    if (faults_.before_fingerprint) {
      std::string bytes = read_bytes(*path);
      faults_.before_fingerprint(bytes);
      write_file(*path, bytes);
      // The answer must carry the fingerprint of the damaged bytes, or the mismatch would give the
      // fault away before other checks.
      written["sha256"] = pdf::sha256_hex(bytes);
    }
    if (faults_.after_write) faults_.after_write(*path);
  }

  std::unique_ptr<produce::StepSet> inner_;
  // Refers to the runner's own faults, so the runner has to outlive the step set.
  const FaultInjection& faults_;
  std::map<Tag, std::string> steps_;
};

}  // namespace

std::unique_ptr<produce::StepSet> FaultyRunner::open(std::stop_token stop) {
  return std::make_unique<FaultySteps>(inner_.open(std::move(stop)), faults_);
}

}  // namespace qm::testing
