#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "produce/in_process_runner.h"
#include "produce/runner.h"

namespace qm::testing {

// Faults planted in a production's files, to see its check catch each one.
struct FaultInjection {
  // Changes a produced file's bytes before they are fingerprinted: the
  // production log then names the damaged bytes, as a fault in building
  // the file would leave them.
  std::function<void(std::string& bytes)> before_fingerprint{};
  // Changes a produced file on the disk once it is written.
  std::function<void(const std::filesystem::path& file)> after_write{};
  // Told of every step as it is submitted.
  std::function<void(std::string_view step)> on_submit{};
};

// Runs the steps in this process as the production's own runner does, and
// plants the faults in every produced file as its step answers.
class FaultyRunner final : public produce::Runner {
 public:
  explicit FaultyRunner(FaultInjection faults) : faults_(std::move(faults)) {}

  std::size_t width() const override { return inner_.width(); }
  std::unique_ptr<produce::StepSet> open(std::stop_token stop) override;

 private:
  produce::InProcessRunner inner_;
  FaultInjection faults_;
};

}  // namespace qm::testing
