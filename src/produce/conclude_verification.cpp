#include <algorithm>

#include "produce/logs.h"
#include "produce/verification.h"

namespace qm::produce {

Result<state::Verification> conclude_verification(std::span<const FileVerdict> verdicts,
                                                  const std::filesystem::path& folder) {
  // Written before the verdict is given, so a failed production keeps the
  // log that says what was wrong with each file.
  auto log = write_log(folder, "Verification log", verification_log(verdicts));
  auto failed =
      std::ranges::find_if(verdicts, [](const FileVerdict& v) { return v.failure.has_value(); });
  if (failed != verdicts.end()) return fail(verification_failure_message(*failed));
  if (!log) return fail(log.error());
  return summarise(verdicts, std::move(*log));
}

}  // namespace qm::produce
