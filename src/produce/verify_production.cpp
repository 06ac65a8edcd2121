/*
 * Checks the produced files one after another and settles the outcome of the whole production.
 * Each file's verdict is collected first; conclude_verification then writes them all to one log
 * and answers with the summary or an error.
 */
#include <algorithm>

#include "produce/logs.h"
#include "produce/sources.h"
#include "produce/verification.h"

namespace qm::produce {

Result<state::Verification> verify_production(
    std::span<const ExpectedFile> files, const std::filesystem::path& folder, std::stop_token stop,
    const std::function<void(std::size_t file)>& page_checked) {
  std::vector<FileVerdict> verdicts;
  for (std::size_t index = 0; index < files.size(); ++index) {
    // Looked at between files; a cancelled run returns before any log is written.
    if (stop.stop_requested()) return fail(kCancelledMessage);
    verdicts.push_back(verify_file(files[index], [&] {
      if (page_checked) page_checked(index);
    }));
  }
  return conclude_verification(verdicts, folder);
}

Result<state::Verification> conclude_verification(std::span<const FileVerdict> verdicts,
                                                  const std::filesystem::path& folder) {
  // Written before the verdict is given, so a failed production keeps the
  // log that says what was wrong with each file.
  auto log = write_log(folder, "Verification log", verification_log(verdicts));
  auto failed =
      std::ranges::find_if(verdicts, [](const FileVerdict& v) { return v.failure.has_value(); });
  // A failed check comes ahead of a failed log write: when both happen, the log's error is
  // dropped.
  if (failed != verdicts.end()) return fail(verification_failure_message(*failed));
  if (!log) return fail(log.error());
  return summarise(verdicts, std::move(*log));
}

}  // namespace qm::produce
