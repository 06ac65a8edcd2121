/*
 * Takes a production's folder from creation to completion around a `fill` that the caller
 * supplies. The incomplete marker is placed before `fill` runs and removed only after it succeeds,
 * so a failure or a killed process in between leaves the folder marked. write_logs_and_verify is
 * meant to be called from inside `fill`: it writes the logs, notes them in the report and then has
 * the files checked, all while the marker is still there.
 */
#include "produce/production_folder.h"

#include <tuple>

#include "produce/incomplete_marker.h"
#include "produce/logs.h"
#include "produce/naming.h"
#include "produce/privilege_log.h"
#include "produce/production_plan.h"
#include "produce/reference_list.h"
#include "produce/sources.h"
#include "util/unicode.h"

namespace qm::produce {

Outcome<state::Report> produce_in_new_folder(const Job& job, std::string_view folder_name,
                                             std::chrono::system_clock::time_point started,
                                             std::uint32_t total_pages, std::stop_token stop,
                                             const FillFolder& fill) {
  if (stop.stop_requested()) return failure(ErrorKind::Cancelled, kCancelledMessage);
  auto folder = create_unique_folder(job.out_dir, folder_name);
  if (!folder) return failure(ErrorKind::Io, folder.error());
  if (job.reference_list) {
    // The list's own folder comes before any file, so a production that
    // could not keep it apart leaves nothing behind.
    if (auto sealed = create_sealed_folder(*folder); !sealed) {
      // Plain remove takes only an empty folder, which this one still is because the marker has
      // not been placed.
      std::error_code ignored;
      std::filesystem::remove(*folder, ignored);
      return failure(ErrorKind::Io, sealed.error());
    }
  }
  if (auto marked = place_incomplete_marker(*folder); !marked) {
    return failure(ErrorKind::Io, marked.error());
  }

  state::Report report;
  // The report holds text, so the path is made valid UTF-8 for it and may differ from the real
  // one. File work goes on using `folder` itself.
  report.folder = valid_utf8(folder->string());
  report.created = production_created_text(started);
  report.pages = total_pages;
  auto produced = fill(*folder, std::move(report));
  if (!produced) {
    // The marker stays and says why. Should that fail too, the marker's
    // warning and the message still stand.
    std::ignore = record_incomplete_reason(*folder, produced.error().message);
    return produced;
  }
  // Failing to take the marker away fails the whole production, since the folder would still call
  // itself incomplete.
  if (auto finished = remove_incomplete_marker(*folder); !finished) {
    return failure(ErrorKind::Io, finished.error());
  }
  return produced;
}

Outcome<state::Report> write_logs_and_verify(const std::filesystem::path& folder,
                                             state::Report report, std::string_view redaction_log,
                                             std::span<const ExpectedFile> expected,
                                             const VerifyFiles& verify, std::string_view log_end,
                                             const std::optional<std::string>& privilege_log) {
  auto log =
      write_log(folder, "Production log", production_log(report.files) + std::string(log_end));
  if (!log) return failure(ErrorKind::Io, log.error());
  auto redactions = write_log(folder, "Redaction log", redaction_log);
  if (!redactions) return failure(ErrorKind::Io, redactions.error());
  report.log = std::move(*log);
  report.redaction_log = std::move(*redactions);
  if (privilege_log) {
    auto privileged = write_log(folder, kPrivilegeLogTitle, *privilege_log);
    if (!privileged) return failure(ErrorKind::Io, privileged.error());
    report.privilege_log = std::move(*privileged);
  }

  // Runs once the logs are written, so a check that cannot be carried out leaves them in the
  // folder.
  report.verification = QM_TRY(verify(expected));
  return report;
}

}  // namespace qm::produce
