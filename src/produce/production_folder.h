#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "produce/job.h"
#include "produce/verification.h"
#include "state/records.h"
#include "util/error.h"
#include "util/result.h"

// The production's folder from its creation to its last file, whichever
// process builds the pages.
namespace qm::produce {

// Fills a new folder with the production's files, given the folder and a
// report that already names the folder, its date and its page count.
using FillFolder = std::function<Outcome<state::Report>(const std::filesystem::path& folder,
                                                        state::Report report)>;

// Creates the folder "{folder_name}" (with a counter when taken) in the
// job's out_dir with INCOMPLETE.txt in it, and fills it. The marker goes
// once `fill` succeeds; when it fails, the marker stays and says why. A
// stop request before the folder exists ends the work with
// kCancelledMessage.
Outcome<state::Report> produce_in_new_folder(const Job& job, std::string_view folder_name,
                                             std::chrono::system_clock::time_point started,
                                             std::uint32_t total_pages, std::stop_token stop,
                                             const FillFolder& fill);

// Checks the written files and writes the verification log (see
// verify_production), in this process or another.
using VerifyFiles = std::function<Outcome<state::Verification>(std::span<const ExpectedFile>)>;

// The production's last steps once its documents are written: the
// production log (ended by `log_end`), the redaction log and, when given,
// the privilege log, then the check of every file.
Outcome<state::Report> write_logs_and_verify(const std::filesystem::path& folder,
                                             state::Report report, std::string_view redaction_log,
                                             std::span<const ExpectedFile> expected,
                                             const VerifyFiles& verify,
                                             std::string_view log_end = {},
                                             const std::optional<std::string>& privilege_log = {});

}  // namespace qm::produce
